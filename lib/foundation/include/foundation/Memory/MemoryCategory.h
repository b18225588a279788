#pragma once

namespace Mirev::Memory {

// Every allocation of the library names one of these categories.
enum Category : int {
    kGlobal = 0,
    kGraphic,
    kGraphicInstance,
    kStableResource,
    kRemovalResource,
    kTask,
    kScript,
    kWindow,
    kActor,
    kString,
    kSound,
    kSetter,
    kReferencedObject,
    kStl,
    kFunction,
    kCommand,
    kPhysics,
    kUniversalCache,
    kPath,
    kActorDoll,
    kActorStatic,
    kObject,
    kDebug,
    kTextureCompress,
    kCategoryCount
};

// Names of a category as 8-bit and as wide text; nullptr out of range.
const char* CategoryName(int category);
const wchar_t* CategoryNameWide(int category);

// Three-letter short name; empty for "TextureCompress", nullptr out of range.
const char* CategoryShortName(int category);

}  // namespace Mirev::Memory
