#pragma once

#include <string>

namespace platform {

// The running executable's own file, as the system names it (/proc/self/exe):
// a renamed or moved program gets its real path. Empty when it cannot be told.
std::string ExecutablePath();

// The directory of the running executable, without a trailing separator.
std::string ExecutableDirectory();

// The user's Documents folder, without a trailing separator.
std::string DocumentsDirectory();

}  // namespace platform
