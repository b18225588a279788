/*
 * Maps a memory category number to its narrow, wide and short display names through one table
 * indexed by category. Any number outside 0 to kCategoryCount - 1 gives null from all three
 * lookups.
 */
#include "foundation/Memory/MemoryCategory.h"

namespace Mirev::Memory {
namespace {

struct CategoryNames {
    const char* name;
    const wchar_t* wideName;
    const char* shortName;
};

// Builds the wide name from the same literal, so the two spellings cannot drift apart.
#define ZARN_CATEGORY(name, shortName) {name, L##name, shortName}
// The array is sized by kCategoryCount, so the entries must stay in category-number order. Too few
// entries would leave the trailing names null rather than fail to compile.
constexpr CategoryNames kNames[kCategoryCount] = {
    ZARN_CATEGORY("Global", "Glb"),
    ZARN_CATEGORY("Graphic", "Grp"),
    ZARN_CATEGORY("GraphicInstance", "Gri"),
    ZARN_CATEGORY("StableResource", "Sta"),
    ZARN_CATEGORY("RemovalResource", "Rmv"),
    ZARN_CATEGORY("Task", "Tsk"),
    ZARN_CATEGORY("Script", "Scr"),
    ZARN_CATEGORY("Window", "Wnd"),
    ZARN_CATEGORY("Actor", "Act"),
    ZARN_CATEGORY("String", "Str"),
    ZARN_CATEGORY("Sound", "Snd"),
    ZARN_CATEGORY("Setter", "Set"),
    ZARN_CATEGORY("ReferencedObject", "Ref"),
    ZARN_CATEGORY("Stl", "Stl"),
    ZARN_CATEGORY("Function", "Fnc"),
    ZARN_CATEGORY("Command", "Com"),
    ZARN_CATEGORY("Physics", "Phy"),
    ZARN_CATEGORY("UniversalCache", "Uni"),
    ZARN_CATEGORY("Path", "Pth"),
    ZARN_CATEGORY("ActorDoll", "Acd"),
    ZARN_CATEGORY("ActorStatic", "Acs"),
    ZARN_CATEGORY("Object", "Obj"),
    ZARN_CATEGORY("Debug", "Dbg"),
    ZARN_CATEGORY("TextureCompress", ""),
};
#undef ZARN_CATEGORY

// The single bounds check shared by the three lookups.
const CategoryNames* Find(int category)
{
    return category >= 0 && category < kCategoryCount ? &kNames[category] : nullptr;
}

}  // namespace

const char* CategoryName(int category)
{
    const auto* names = Find(category);
    return names ? names->name : nullptr;
}

const wchar_t* CategoryNameWide(int category)
{
    const auto* names = Find(category);
    return names ? names->wideName : nullptr;
}

const char* CategoryShortName(int category)
{
    const auto* names = Find(category);
    return names ? names->shortName : nullptr;
}

}  // namespace Mirev::Memory
