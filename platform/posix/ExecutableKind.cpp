/*
 * Decides whether a file is a Windows PE program by reading its DOS header and the PE signature
 * that the header points to. A file that cannot be opened, is not a regular file, or does not
 * start with MZ is reported as native. An MZ file without a valid PE signature is refused with
 * ENOEXEC, both as the last error and through errorCode.
 */
#include "platform/ExecutableKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ErrorState.h"
#include "ScopedFd.h"

namespace platform {
namespace {

constexpr size_t kDosHeaderSize = 64;
constexpr size_t kPeOffsetField = 0x3C;

bool ReadAt(int fd, void* buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A count of 0 means end of file, so a file that is too short fails the read instead of
        // looping forever.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<ExecutableKind> Refused(int* errorCode)
{
    detail::SetLastError(ENOEXEC);
    if (errorCode)
        *errorCode = ENOEXEC;
    return std::nullopt;
}

}  // namespace

std::optional<ExecutableKind> DetectExecutableKind(const std::string& path, int* errorCode)
{
    if (errorCode)
        *errorCode = 0;
    // Non-blocking, so a FIFO under the program's name cannot hang the start.
    const detail::ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    // Unopenable paths and non-regular files come back as Native rather than as an error.
    if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return ExecutableKind::Native;
    char magic[2] = {};
    if (!ReadAt(fd.Get(), magic, sizeof magic, 0) || magic[0] != 'M' || magic[1] != 'Z')
        return ExecutableKind::Native;
    unsigned char field[4] = {};
    if (static_cast<uint64_t>(status.st_size) < kDosHeaderSize || !ReadAt(fd.Get(), field, sizeof field, kPeOffsetField))
        return Refused(errorCode);
    // The offset is stored little-endian: the bytes 80 00 00 00 give 128, so the file then needs
    // at least 132 bytes to hold the signature.
    const uint32_t peOffset = field[0] | (field[1] << 8) | (field[2] << 16) | (static_cast<uint32_t>(field[3]) << 24);
    char signature[4] = {};
    if (static_cast<uint64_t>(peOffset) + sizeof signature > static_cast<uint64_t>(status.st_size) ||
        !ReadAt(fd.Get(), signature, sizeof signature, peOffset) || std::memcmp(signature, "PE\0\0", 4) != 0)
        return Refused(errorCode);
    return ExecutableKind::Windows;
}

}  // namespace platform
