#pragma once

#include <cstdint>

namespace platform {

// An open file or lock as the system names it: a descriptor on POSIX, a
// HANDLE on Windows; both fit in an intptr_t. Code above the platform only
// keeps and moves one; whether it is valid is answered by the system's own
// code (File::IsOpen, InstanceLock::Owned, PrivateFileLock::Held).
using NativeHandle = std::intptr_t;

// What an owner holds before opening and after closing. -1 is no descriptor
// and, as INVALID_HANDLE_VALUE, no HANDLE either.
inline constexpr NativeHandle kNoNativeHandle = -1;

}  // namespace platform
