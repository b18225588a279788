#pragma once

#include <string>

namespace platform {

// The directory of the running executable, without a trailing separator.
std::string ExecutableDirectory();

// The user's Documents folder, without a trailing separator.
std::string DocumentsDirectory();

}  // namespace platform
