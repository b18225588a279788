#pragma once

#include <optional>
#include <string>

namespace platform {

// A variable of the process environment; nothing when unset.
std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace platform
