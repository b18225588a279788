/*
 * Reads and writes two flags and the install path under one registry settings key. A missing or
 * unreadable value counts as 0 or as an empty string.
 */
#include "app/RegistryValues.h"

#include "platform/Registry.h"

namespace {
constexpr char kKey[] = "Software\\ORMA\\ZARNORBIT\\Settings";
constexpr char kChunk[] = "Chunk";
constexpr char kVcRedist[] = "InstallVCRedist";
}  // namespace

bool ChunkSet()
{
    // Chunk counts as set only when the value is exactly 1. The redistributable flag below accepts
    // any nonzero value.
    return platform::registry::ReadDword(kKey, kChunk).value_or(0) == 1;
}

bool SetChunk()
{
    return platform::registry::WriteDword(kKey, kChunk, 1);
}

bool VcRedistInstalled()
{
    return platform::registry::ReadDword(kKey, kVcRedist).value_or(0) != 0;
}

bool SetVcRedistInstalled()
{
    return platform::registry::WriteDword(kKey, kVcRedist, 1);
}

std::string InstallPath()
{
    return platform::registry::ReadString(kKey, "InstallPath").value_or("");
}
