/*
 * Creates and adjusts files and folders that only their owner may reach. Each function opens the
 * object once and then checks and changes it through that descriptor with fstat and fchmod, so a
 * name swapped in between cannot redirect the change. Files are written whole, either appended
 * with AppendToPrivateFile or replaced through a ".new" file that is renamed over the old one.
 * PrivateFileLock holds a lock for as long as the object lives.
 */
#include "platform/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrorState.h"
#include "ScopedFd.h"
#include "platform/FileSystem.h"

namespace platform {
bool CreatePrivateDirectory(const std::string& directory)
{
    // A trailing separator would make the system follow a link in the last place.
    const std::string path = WithoutTrailingSeparators(directory);
    // The umask can only narrow the 0700 further; a folder created here needs no later mode
    // change.
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return detail::Fail(false);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return detail::Fail(false);
    // A link found under the name is accepted, unchanged, when DirectoryExists reports a folder
    // for the path; its mode is left alone, since O_NOFOLLOW below could not open it.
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
    // Only the group and other bits are cleared; the owner bits and any setuid, setgid or sticky
    // bits stay: 0755 becomes 0700 and 02775 becomes 02700.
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
    // Only a regular file is changed; a folder, FIFO or device under the name fails with EINVAL.
    if (!S_ISREG(info.st_mode)) {
        detail::SetLastError(EINVAL);
        return false;
    }
    // Any mode other than exactly 0600, 0644 or 04600 for instance, is set to 0600; a file already
    // at 0600 is left untouched.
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
    // write may take only part of the text, so the loop goes on from the byte it reached; EINTR
    // simply retries. Empty text writes nothing, but the file is still created and set to 0600.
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

bool ReplacePrivateFile(const std::string& path, const std::string& text)
{
    const auto slash = path.find_last_of(kPathSeparator);
    // The folder keeps its trailing separator, so "a/b.txt" gives "a/" and "/x" gives "/"; a bare
    // name gives ".".
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    {
        const detail::ScopedFd fd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.Valid())
            return detail::Fail(false);
        bool ok = ::fchmod(fd.Get(), 0600) == 0;
        for (size_t written = 0; ok && written < text.size();) {
            const ssize_t result = ::write(fd.Get(), text.data() + written, text.size() - written);
            if (result < 0 && errno == EINTR)
                continue;
            ok = result >= 0;
            if (ok)
                written += static_cast<size_t>(result);
        }
        // The data is flushed before the rename, so the new name never points at a file whose
        // contents were not yet written.
        if (!ok || ::fsync(fd.Get()) != 0) {
            // errno is saved before unlink, which may overwrite it.
            const int error = errno;
            ::unlink(temporary.c_str());
            detail::SetLastError(error);
            return false;
        }
    }
    // rename replaces the target in one step, so readers see either the old text or the new text,
    // never a mix.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        detail::SetLastError(error);
        return false;
    }
    // The rename itself survives a power cut only once the folder is flushed.
    const detail::ScopedFd directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Valid())
        ::fsync(directory.Get());
    return true;
}

PrivateFileLock::PrivateFileLock(const std::string& path)
{
    // O_CLOEXEC keeps the lock from passing to child processes through an inherited descriptor.
    detail::ScopedFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        detail::SetLastError(errno);
        return;
    }
    // An open-file-description lock, as the instance locks: a second holder
    // in this process waits too, and a killed holder never blocks.
    struct flock range {};
    // A zeroed flock, with start and length 0, locks the whole file, however large it grows.
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    int result;
    do {
        result = ::fcntl(fd.Get(), F_OFD_SETLKW, &range);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        detail::SetLastError(errno);
        return;
    }
    // handle_ is set only here, once the lock is held; any earlier return leaves Held false.
    handle_ = fd.Release();
}

PrivateFileLock::~PrivateFileLock()
{
    // Closing the last descriptor of the open file description also releases its lock.
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

bool PrivateFileLock::Held() const
{
    return handle_ >= 0;
}

}  // namespace platform
