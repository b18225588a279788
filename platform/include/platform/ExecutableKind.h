#pragma once

#include <optional>
#include <string>

namespace platform {

enum class ExecutableKind {
    Native,   // anything the system starts itself: ELF, scripts (and what it refuses)
    Windows,  // a PE file ("MZ" header leading to "PE\0\0"), whatever its name
};

// What `path` is, from its first bytes. A missing, unreadable or special file
// counts as native, so the system's start reports it as before. A file that
// starts like a Windows program but has no PE header is refused: nothing
// (LastError() and `*errorCode` ENOEXEC).
std::optional<ExecutableKind> DetectExecutableKind(const std::string& path, int* errorCode = nullptr);

}  // namespace platform
