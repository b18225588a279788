#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <unistd.h>

#include "ErrorState.h"
#include "PrivateRuntimeDirectory.h"
#include "ScopedFd.h"

namespace platform {
namespace {

// Open-file-description locks: like flock they belong to the open file, so a
// second open in this same process conflicts too, and the system drops them
// when the last descriptor closes, also when the holder is killed. Unlike
// flock they can be tested without being taken (F_OFD_GETLK), so asking
// whether a program runs never makes that program's own start fail.
struct flock WholeFile(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;  // to the end, however long
    return range;
}

bool TryLock(int fd)
{
    struct flock range = WholeFile(F_WRLCK);
    int result;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &range);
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
        alreadyExisted_ = errno == EAGAIN || errno == EACCES;
        detail::SetLastError(errno);
        return;
    }
    handle_ = fd.Release();
}

InstanceLock::~InstanceLock()
{
    // The file stays: removing it would let a late opener lock a file nobody
    // else can find any more.
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

bool InstanceLock::Owned() const
{
    return handle_ >= 0;
}

bool InstanceLock::Exists(const std::string& name)
{
    const auto path = detail::PrivateRuntimeFile(name, ".lock");
    if (!path)
        return false;
    detail::ScopedFd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.Valid())
        return false;
    // Only asks: the lock stays free for whoever takes it at this moment.
    struct flock range = WholeFile(F_WRLCK);
    if (::fcntl(fd.Get(), F_OFD_GETLK, &range) != 0) {
        detail::SetLastError(errno);
        return false;
    }
    return range.l_type != F_UNLCK;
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
