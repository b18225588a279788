#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ErrorState.h"
#include "PrivateRuntimeDirectory.h"
#include "ScopedFd.h"

namespace platform {
namespace {

// flock, not fcntl locks: an flock belongs to the open file, so a second
// open in this same process conflicts too, and the system drops it when the
// last descriptor closes, also when the holder is killed.
bool TryLock(int fd)
{
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name)
{
    const auto path = detail::PrivateRuntimeFile(name, ".lock");
    if (!path)
        return;
    // Close-on-exec, so programs we start do not keep holding it.
    detail::ScopedFd fd(::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid()) {
        detail::SetLastError(errno);
        return;
    }
    if (!TryLock(fd.Get())) {
        alreadyExisted_ = errno == EWOULDBLOCK;
        detail::SetLastError(errno);
        return;
    }
    fd_ = fd.Release();
}

InstanceLock::~InstanceLock()
{
    // The file stays: removing it would let a late opener lock a file nobody
    // else can find any more.
    if (fd_ >= 0)
        ::close(fd_);
}

bool InstanceLock::Exists(const std::string& name)
{
    const auto path = detail::PrivateRuntimeFile(name, ".lock");
    if (!path)
        return false;
    detail::ScopedFd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.Valid())
        return false;
    if (TryLock(fd.Get()))
        return false;  // closing the descriptor releases it at once
    return errno == EWOULDBLOCK;
}

std::string InstanceLock::PathFor(const std::string& name)
{
    return detail::PrivateRuntimeFile(name, ".lock").value_or(std::string());
}

std::string InstanceLock::Folder()
{
    return detail::PrivateRuntimeDirectoryPath();
}

}  // namespace platform
