#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrorState.h"
#include "ScopedFd.h"
#include "platform/FileSystem.h"

namespace platform {
namespace {

// A trailing separator would make the system follow a link in the last place.
std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == kPathSeparator)
        path.pop_back();
    return path;
}

}  // namespace

bool CreatePrivateDirectory(const std::string& directory)
{
    const std::string path = WithoutTrailingSeparators(directory);
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return detail::Fail(false);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return detail::Fail(false);
    if (S_ISLNK(info.st_mode)) {
        if (DirectoryExists(path))
            return true;
        detail::SetLastError(ENOTDIR);
        return false;
    }
    // Opened without following a link, so the mode changes on the folder just looked at.
    const detail::ScopedFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid())
        return detail::Fail(false);
    if (::fstat(fd.Get(), &info) != 0)
        return detail::Fail(false);
    if ((info.st_mode & 077) != 0 && ::fchmod(fd.Get(), info.st_mode & 07700) != 0)
        return detail::Fail(false);
    return true;
}

bool MakeFilePrivate(const std::string& path)
{
    // Non-blocking, so a FIFO planted under the name cannot hold us.
    const detail::ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return detail::Fail(false);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
        return detail::Fail(false);
    if (!S_ISREG(info.st_mode)) {
        detail::SetLastError(EINVAL);
        return false;
    }
    if ((info.st_mode & 07777) != 0600 && ::fchmod(fd.Get(), 0600) != 0)
        return detail::Fail(false);
    return true;
}

bool AppendToPrivateFile(const std::string& path, const std::string& text)
{
    const detail::ScopedFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid())
        return detail::Fail(false);
    // A log from before stays the player's alone from now on.
    if (::fchmod(fd.Get(), 0600) != 0)
        return detail::Fail(false);
    for (size_t written = 0; written < text.size();) {
        const ssize_t result = ::write(fd.Get(), text.data() + written, text.size() - written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return detail::Fail(false);
        }
        written += static_cast<size_t>(result);
    }
    return true;
}

}  // namespace platform
