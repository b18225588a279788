#pragma once

#include <string>

namespace platform {

// The system error code of the last platform call that failed on this thread,
// kept like the system's own "last error" so callers can report it.
int LastError();

// A readable text for a system error code.
std::string ErrorText(int code);

}  // namespace platform
