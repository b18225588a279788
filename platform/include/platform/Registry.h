#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// A small per-user store of named values under key paths written the
// Windows way ("Software\\ORMA\\ZARNORBIT\\Settings"). Values are DWORDs or
// strings; every write replaces the store's file in one step.
namespace registry {

std::optional<uint32_t> ReadDword(const std::string& key, const std::string& name);
std::optional<std::string> ReadString(const std::string& key, const std::string& name);
bool WriteDword(const std::string& key, const std::string& name, uint32_t value);
bool WriteString(const std::string& key, const std::string& name, const std::string& value);
// True when the value is gone afterwards.
bool DeleteValue(const std::string& key, const std::string& name);

}  // namespace registry
}  // namespace platform
