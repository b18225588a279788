/*
 * Implements File over a POSIX descriptor kept in the native handle. Reads and writes are
 * positioned, so no shared file offset is used. Open maps the mode to open(2) flags and refuses
 * directories. The move operations hand the descriptor over so that only one object closes it.
 * Failures are recorded through detail::Fail.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "ErrorState.h"
#include "FileOpenFlags.h"
#include "NewFileMode.h"

namespace platform {
namespace {

// pread/pwrite move at most about 2 GiB per call on Linux.
constexpr uint64_t kMaxTransfer = 1u << 30;

int Descriptor(NativeHandle handle)
{
    return static_cast<int>(handle);
}

}  // namespace

File File::Open(const std::string& path, Mode mode)
{
    const int flags = detail::OpenFlags(mode);
    // Only a creating open needs a mode; the new file's bits come from NewFileModeBeside for this
    // path.
    const mode_t created = (flags & O_CREAT) ? detail::NewFileModeBeside(path) : 0;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, created);
    if (fd < 0)
        return detail::Fail(File());
    struct stat info {};
    // Opening a directory read-only succeeds, so it is caught here and refused with EISDIR.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        detail::SetLastError(EISDIR);
        return File();
    }
    return File(fd);
}

// The source is left holding kNoNativeHandle, so its destructor closes nothing.
File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoNativeHandle)) {}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, kNoNativeHandle);
    }
    return *this;
}

File::~File()
{
    Close();
}

bool File::IsOpen() const
{
    return handle_ >= 0;
}

void File::Close()
{
    // exchange resets the handle before closing, so a second Close does nothing.
    if (handle_ >= 0)
        ::close(Descriptor(std::exchange(handle_, kNoNativeHandle)));
}

int64_t File::ReadAt(void* destination, uint64_t length, uint64_t offset) const
{
    auto* out = static_cast<unsigned char*>(destination);
    uint64_t done = 0;
    while (done < length) {
        // Transfers go in pieces of at most 1 GiB, so 3 GiB takes at least three calls.
        const size_t piece = static_cast<size_t>(std::min(length - done, kMaxTransfer));
        const ssize_t n = ::pread(Descriptor(handle_), out + done, piece, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return detail::Fail(int64_t{-1});
        }
        // End of file ends the read early, and the count returned is then below length.
        if (n == 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool File::WriteAt(const void* source, uint64_t length, uint64_t offset) const
{
    const auto* in = static_cast<const unsigned char*>(source);
    uint64_t done = 0;
    while (done < length) {
        const size_t piece = static_cast<size_t>(std::min(length - done, kMaxTransfer));
        const ssize_t n = ::pwrite(Descriptor(handle_), in + done, piece, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return detail::Fail(false);
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

std::optional<uint64_t> File::Size() const
{
    struct stat info {};
    if (::fstat(Descriptor(handle_), &info) != 0)
        return detail::Fail(std::optional<uint64_t>());
    return static_cast<uint64_t>(info.st_size);
}

bool File::Resize(uint64_t size) const
{
    if (::ftruncate(Descriptor(handle_), static_cast<off_t>(size)) != 0)
        return detail::Fail(false);
    return true;
}

bool File::Flush() const
{
    // fdatasync flushes the data and the metadata needed to read it back, not every timestamp.
    if (::fdatasync(handle_) != 0)
        return detail::Fail(false);
    return true;
}

}  // namespace platform
