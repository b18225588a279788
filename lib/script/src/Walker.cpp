/*
 * Looks up and assigns dotted paths in a Lua state while caching the walk. The value of each
 * segment reached stays on the stack, recorded in path_, so a later path sharing leading segments
 * pops back only to the shared part and walks the rest. The walk starts from the base Variable's
 * value, pushed just above baseTop_, or else from the globals table. Table access runs inside
 * lua_pcall, and a stack top that no longer matches the cache makes UseBase start over.
 */
#include "script/Walker.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdlib>

#include "script/Variable.h"

namespace Mirev::Script {

void Walker::PushKey(lua_State* L, const std::string& segment)
{
    // A bracketed segment is a number, so "[3]" pushes 3. A five-byte segment starting with the
    // packed-integer marker is read most significant byte first as an int32. Anything else is a
    // string key.
    if (segment.size() > 2 && segment.front() == '[' && segment.back() == ']') {
        const std::string number = segment.substr(1, segment.size() - 2);
        lua_pushnumber(L, static_cast<lua_Number>(std::strtod(number.c_str(), nullptr)));
    } else if (segment.size() == 5 && segment.front() == '\x18') {
        uint32_t bits = 0;
        for (int i = 1; i <= 4; ++i)
            bits = bits << 8 | static_cast<unsigned char>(segment[static_cast<size_t>(i)]);
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(bits)));
    } else {
        lua_pushlstring(L, segment.data(), segment.size());
    }
}

void Walker::Reset()
{
    if (baseTop_ >= 0 && lua_gettop(lua_) >= baseTop_)
        lua_settop(lua_, baseTop_);
    path_.Clear();
    base_ = nullptr;
    baseTop_ = -1;
}

void Walker::UseBase(const Variable* base)
{
    // Someone else moved the stack below what we pushed: start afresh.
    if (baseTop_ >= 0 && lua_gettop(lua_) != SegmentStart() - 1 + static_cast<int>(path_.Size()))
        Reset();
    // A different base invalidates the cached walk, which was made from the old one.
    if (baseTop_ >= 0 && base != base_)
        Reset();
    if (baseTop_ < 0) {
        baseTop_ = lua_gettop(lua_);
        base_ = base;
        if (base_)
            base_->Push(lua_);
    }
}

void Walker::PopTo(size_t depth)
{
    if (depth >= path_.Size())
        return;
    lua_settop(lua_, SegmentStart() - 1 + static_cast<int>(depth));
    path_.Truncate(depth);
}

int Walker::ContainerIndex() const
{
    if (!path_.Empty())
        return SegmentStart() + static_cast<int>(path_.Size()) - 1;
    // With no segment walked, the container is the base value just above baseTop_, or the globals
    // pseudo-index when there is no base.
    return base_ ? baseTop_ + 1 : LUA_GLOBALSINDEX;
}

namespace {

// Indexing a table may run a metamethod, and every allocation may fail; both
// raise a Lua error, which outside a protected call ends the process. So the
// walking and the final store run in these functions, under lua_pcall.
struct DescendRequest {
    const KeyPath* path;
    size_t from;
    bool create;
};

// (container, request) -> the value of every segment from `from` on; fewer
// when a value on the way is not a table.
int DescendProtected(lua_State* L)
{
    const auto& request = *static_cast<const DescendRequest*>(lua_touserdata(L, 2));
    // Drops the request argument, so each value pushed after the container is one walked segment.
    lua_settop(L, 1);
    luaL_checkstack(L, static_cast<int>(request.path->Size() - request.from) + 2, "settings path too deep");
    for (size_t i = request.from; i < request.path->Size(); ++i) {
        const int container = lua_gettop(L);
        if (!lua_istable(L, container))
            break;
        const std::string& segment = (*request.path)[i];
        Walker::PushKey(L, segment);
        lua_gettable(L, container);
        // With create set, a missing or non-table value is replaced by a new table, which is then
        // read back through the same key.
        if (request.create && !lua_istable(L, -1)) {
            lua_pop(L, 1);
            Walker::PushKey(L, segment);
            lua_newtable(L);
            lua_settable(L, container);
            Walker::PushKey(L, segment);
            lua_gettable(L, container);
        }
    }
    // A non-table value is still counted. For a.b with a = 5, the 5 is returned and the walk
    // stops, giving one value.
    return lua_gettop(L) - 1;
}

struct Assignment {
    const std::string* segment;
    const Walker::Pusher* push;
};

// (table, assignment): stores the pushed value under the segment's key.
int AssignProtected(lua_State* L)
{
    const auto& assignment = *static_cast<const Assignment*>(lua_touserdata(L, 2));
    lua_settop(L, 1);
    Walker::PushKey(L, *assignment.segment);
    (*assignment.push)(L);
    lua_settable(L, 1);
    return 0;
}

// The registry keeps one closure of each, so a lookup allocates nothing.
void PushProtected(lua_State* L, lua_CFunction function)
{
    lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, function);
        lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

}  // namespace

bool Walker::Descend(const KeyPath& path, bool create)
{
    // Segments already on the stack are not walked again; the walk resumes at the first one
    // missing.
    const size_t from = path_.Size();
    if (from >= path.Size())
        return true;
    // Room for every value the walk leaves, the call, and what a reader pushes.
    if (path.TooDeep() || !lua_checkstack(lua_, static_cast<int>(path.Size() - from) + 4))
        return false;
    DescendRequest request{&path, from, create};
    const int top = lua_gettop(lua_);
    PushProtected(lua_, &DescendProtected);
    lua_pushvalue(lua_, ContainerIndex());
    lua_pushlightuserdata(lua_, &request);
    if (lua_pcall(lua_, 2, LUA_MULTRET, 0) != 0) {
        lua_settop(lua_, top);
        return false;
    }
    // The call's results land above `top`, one per segment reached; a partial walk is still cached
    // but reported as failure.
    const size_t walked = static_cast<size_t>(lua_gettop(lua_) - top);
    for (size_t i = from; i < from + walked; ++i)
        path_.Append(path[i]);
    return path_.Size() == path.Size();
}

bool Walker::Resolve(const KeyPath& path, const Variable* base, int* extra)
{
    UseBase(base);
    PopTo(path_.CommonPrefix(path));
    *extra = 0;
    if (!Descend(path, false))
        return false;
    // For the empty path, the container is copied to the top as the value read, and the caller
    // pops that one copy through extra.
    if (path.Empty()) {
        lua_pushvalue(lua_, ContainerIndex());
        *extra = 1;
    }
    return true;
}

int Walker::ResolveParent(const KeyPath& path, const Variable* base)
{
    if (path.Empty() || path.TooDeep())
        return 0;
    UseBase(base);
    const KeyPath parent = path.Parent();
    // A cached tail ending in a non-table value, left by an earlier read, is popped first, since
    // nothing can be descended from it.
    while (!path_.Empty() && !lua_istable(lua_, -1))
        PopTo(path_.Size() - 1);
    PopTo(path_.CommonPrefix(parent));
    if (!Descend(parent, true))
        return 0;
    const int container = ContainerIndex();
    // Zero stands for failure, as no valid stack index is zero.
    return lua_istable(lua_, container) ? container : 0;
}

bool Walker::Assign(const KeyPath& path, const Variable* base, const Pusher& push)
{
    const int parent = ResolveParent(path, base);
    if (parent == 0 || !lua_checkstack(lua_, 3))
        return false;
    Assignment assignment{&path[path.Size() - 1], &push};
    const int top = lua_gettop(lua_);
    PushProtected(lua_, &AssignProtected);
    lua_pushvalue(lua_, parent);
    lua_pushlightuserdata(lua_, &assignment);
    const bool stored = lua_pcall(lua_, 2, 0, 0) == 0;
    // Only the call is cleared, on success and error alike; the cached walk below `top` stays.
    lua_settop(lua_, top);
    return stored;
}

}  // namespace Mirev::Script
