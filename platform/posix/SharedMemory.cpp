#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrorState.h"
#include "PrivateRuntimeDirectory.h"
#include "ScopedFd.h"

namespace platform {

// A file in the private runtime folder rather than shm_open: it is private to
// the user the same way, and the folder follows XDG_RUNTIME_DIR.
std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& name, size_t size)
{
    if (size == 0) {
        detail::SetLastError(EINVAL);
        return nullptr;
    }
    const auto path = detail::PrivateRuntimeFile(name, ".shm");
    if (!path)
        return nullptr;
    const detail::ScopedFd fd(::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid())
        return detail::Fail(std::unique_ptr<SharedMemory>());
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return detail::Fail(std::unique_ptr<SharedMemory>());
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        detail::SetLastError(EACCES);
        return nullptr;
    }
    // Grown, never shrunk: another process may have mapped more, and touching
    // pages past the end would kill it. Growing fills with zeros.
    if (static_cast<uint64_t>(info.st_size) < size && ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0)
        return detail::Fail(std::unique_ptr<SharedMemory>());
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (data == MAP_FAILED)
        return detail::Fail(std::unique_ptr<SharedMemory>());
    return std::unique_ptr<SharedMemory>(new SharedMemory(data, size));
}

SharedMemory::~SharedMemory()
{
    ::munmap(data_, size_);
}

}  // namespace platform
