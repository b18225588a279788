/*
 * Opens, creates, renames and removes files beneath a root folder, refusing absolute paths, ".."
 * parts and links on the way. OpenBeneathFd is the common route: it splits the path, opens the
 * root, then resolves either in one openat2 call that may not leave the root or follow links, or
 * by opening one folder at a time without following. Process-wide atomics hold the chosen
 * resolver, whether openat2 still works and whether the last call used it. Failures set LastError.
 * Temporary names carry the process id, so ones left by ended processes can be found and removed.
 */
#include "platform/ConfinedPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "BeneathResolver.h"
#include "ErrorState.h"
#include "FileOpenFlags.h"
#include "NewFileMode.h"
#include "ScopedFd.h"

namespace platform {

namespace detail {

struct FileHandleAccess {
    // Hands an open descriptor to a File; OpenBeneath does not close the descriptor after adopting
    // it.
    static File Adopt(int fd) { return File(fd); }
};

namespace {

// Read on each resolution; only UseBeneathResolver changes it.
std::atomic<BeneathResolver> gResolver{BeneathResolver::Automatic};
// Cleared once openat2 turned out to be missing or forbidden (seccomp).
std::atomic<bool> gOpenat2Usable{true};
// Written on each OpenBeneathFd call from any thread, so it tells only about the latest one.
std::atomic<bool> gLastUsedOpenat2{false};

}  // namespace

void UseBeneathResolver(BeneathResolver resolver)
{
    gResolver = resolver;
}

bool LastResolutionUsedOpenat2()
{
    return gLastUsedOpenat2;
}

}  // namespace detail

namespace {

using detail::ScopedFd;

// TemporaryNameFor builds names from these and IsTemporaryOf parses them back; both must keep to
// the same pattern.
constexpr const char* kTemporaryInfix = ".zarn-";
constexpr const char* kTemporarySuffix = ".tmp";

// Calls `take` with each part of a relative path; "." and empty parts drop
// out. Fails with EXDEV for an absolute path or a ".." part: both could leave
// the root.
template <class Take>
bool ForEachPart(std::string_view relative, Take take)
{
    if (!relative.empty() && relative.front() == '/') {
        detail::SetLastError(EXDEV);
        return false;
    }
    // Going up to size itself lets the part after a trailing "/" be seen and dropped: "a//b/"
    // gives a and b.
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part == "..") {
            detail::SetLastError(EXDEV);
            return false;
        }
        if (!part.empty() && part != ".")
            take(part);
        start = end + 1;
    }
    return true;
}

bool SplitRelative(const std::string& relative, std::vector<std::string>& parts)
{
    parts.clear();
    return ForEachPart(relative, [&](std::string_view part) { parts.emplace_back(part); });
}

int OpenRoot(const std::string& root)
{
    // An empty root means the current folder.
    const int fd = ::open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        detail::SetLastError(errno);
    return fd;
}

// openat2 from `dirFd`; -1 with errno, or -2 when the kernel cannot do it.
int Openat2Beneath(int dirFd, const std::string& path, int flags, mode_t mode)
{
    struct open_how how {};
    // RESOLVE_NO_SYMLINKS refuses links on the way; O_NOFOLLOW also refuses a link as the last
    // part.
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC | O_NOFOLLOW);
    // The kernel rejects a nonzero mode on openat2 without O_CREAT, so it is zeroed.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how);
    if (fd >= 0)
        return static_cast<int>(fd);
    // ENOSYS comes from kernels without openat2, EPERM from a seccomp filter; the flag sends every
    // later call straight to the walk.
    if (errno == ENOSYS || errno == EPERM) {
        detail::gOpenat2Usable = false;
        return -2;
    }
    return -1;
}

// openat without following `name`; a link there always reports ELOOP (with
// O_DIRECTORY the kernel says ENOTDIR).
int OpenStep(int dirFd, const char* name, int flags, mode_t mode)
{
    const int fd = ::openat(dirFd, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == ENOTDIR) {
        struct stat info {};
        if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            errno = ELOOP;
        else
            errno = ENOTDIR;
    }
    return fd;
}

// Opens `parts` below `dirFd` one at a time, none of them followed if it is a
// link; folders on the way with O_DIRECTORY, the last one with `flags`.
int WalkBeneath(int dirFd, const std::vector<std::string>& parts, int flags, mode_t mode)
{
    // Works on a copy so that closing along the way never closes the caller's dirFd; a failed dup
    // ends in -1 below.
    int current = ::dup(dirFd);
    // Every part but the last is a folder; `parts` must not be empty because parts.back() is read
    // below.
    for (size_t i = 0; current >= 0 && i + 1 < parts.size(); ++i) {
        const int next = OpenStep(current, parts[i].c_str(), O_RDONLY | O_DIRECTORY, 0);
        // errno is saved across close, which may overwrite it.
        const int error = errno;
        ::close(current);
        errno = error;
        current = next;
    }
    if (current < 0)
        return -1;
    const int fd = OpenStep(current, parts.back().c_str(), flags, mode);
    const int error = errno;
    ::close(current);
    errno = error;
    return fd;
}

// Opens root/relative; -1 with LastError() set.
int OpenBeneathFd(const std::string& root, const std::string& relative, int flags, mode_t mode)
{
    std::vector<std::string> parts;
    if (!SplitRelative(relative, parts))
        return -1;
    ScopedFd rootFd(OpenRoot(root));
    if (!rootFd.Valid())
        return -1;
    // An empty path, or one of "." parts only, opens the root itself, duplicated because rootFd
    // closes its own descriptor.
    if (parts.empty())
        return ::dup(rootFd.Get());

    if (detail::gResolver == detail::BeneathResolver::Automatic && detail::gOpenat2Usable) {
        std::string joined;
        for (const std::string& part : parts)
            joined += (joined.empty() ? "" : "/") + part;
        const int fd = Openat2Beneath(rootFd.Get(), joined, flags, mode);
        // ENOTDIR may stand for a link; the walk below names it ELOOP.
        if (fd != -2 && !(fd == -1 && errno == ENOTDIR)) {
            // Set only when openat2 gave the answer, error included.
            detail::gLastUsedOpenat2 = true;
            if (fd < 0)
                detail::SetLastError(errno);
            return fd;
        }
    }
    // Reached when the walk is forced, openat2 is unusable, or openat2 said ENOTDIR.
    detail::gLastUsedOpenat2 = false;
    const int fd = WalkBeneath(rootFd.Get(), parts, flags, mode);
    if (fd < 0)
        detail::SetLastError(errno);
    return fd;
}

// The folder holding root/relative, opened beneath the root, and the last
// part of `relative`.
int OpenParentBeneath(const std::string& root, const std::string& relative, std::string& leaf)
{
    std::vector<std::string> parts;
    if (!SplitRelative(relative, parts))
        return -1;
    if (parts.empty()) {
        detail::SetLastError(EINVAL);
        return -1;
    }
    // For "a/./b/c" the leaf is "c" and the folder opened is "a/b".
    leaf = parts.back();
    std::string parent;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        parent += (parent.empty() ? "" : "/") + parts[i];
    // An empty parent opens the root itself.
    return OpenBeneathFd(root, parent, O_RDONLY | O_DIRECTORY, 0);
}

// "x.bin.zarn-4242.tmp" gives pid 4242; an empty name before the infix, or more than nine digits,
// is refused.
bool IsTemporaryOf(const std::string& name, long& pid)
{
    const std::string suffix = kTemporarySuffix;
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string stem = name.substr(0, name.size() - suffix.size());
    const size_t infix = stem.rfind(kTemporaryInfix);
    if (infix == std::string::npos || infix == 0)
        return false;
    const std::string digits = stem.substr(infix + std::string(kTemporaryInfix).size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
        return false;
    pid = std::strtol(digits.c_str(), nullptr, 10);
    return pid > 0;
}

bool ProcessGone(long pid)
{
    // Signal 0 only checks; EPERM means the process lives under another user, so it is not gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

ConfinedFileSizes::ConfinedFileSizes(std::string root) : root_(std::move(root)) {}

ConfinedFileSizes::~ConfinedFileSizes()
{
    CloseFolders();
}

void ConfinedFileSizes::CloseFolders()
{
    for (const auto& [name, fd] : folders_)
        if (fd >= 0)
            ::close(fd);
    folders_.clear();
}

std::optional<uint64_t> ConfinedFileSizes::RegularFileSize(const std::string& relative)
{
    // A list's files sit in a few hundred folders; more than this many open
    // at once would only crowd the descriptor table.
    constexpr size_t kMostFolders = 512;
    // Split into reused buffers: this runs once per file of a quick check.
    folder_.clear();
    std::string_view leaf;
    // All parts but the last go into folder_, the last into leaf: "a/./b/c.txt" gives "a/b" and
    // "c.txt".
    const bool confined = ForEachPart(relative, [&](std::string_view part) {
        if (!leaf.empty())
            folder_.append(folder_.empty() ? "" : "/").append(leaf);
        leaf = part;
    });
    if (!confined)
        return std::nullopt;
    // An empty path or "." parts only name the root, not a file.
    if (leaf.empty()) {
        detail::SetLastError(EISDIR);
        return std::nullopt;
    }
    leaf_.assign(leaf);
    auto found = folders_.find(folder_);
    if (found == folders_.end()) {
        // The whole cache is dropped at once when full, then refilled.
        if (folders_.size() >= kMostFolders)
            CloseFolders();
        // A failed open is kept as -1, so that folder is not opened again until the cache is
        // cleared.
        found = folders_.emplace(folder_, OpenBeneathFd(root_, folder_, O_RDONLY | O_DIRECTORY, 0)).first;
    }
    if (found->second < 0)
        return std::nullopt;
    // The last part is one name in an opened folder, so nothing on the way
    // can be a link; the name itself is not followed.
    struct stat info {};
    if (::fstatat(found->second, leaf_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        detail::SetLastError(errno);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        // A link reports ELOOP; a folder, or anything else that is not a regular file, reports
        // EISDIR.
        detail::SetLastError(S_ISLNK(info.st_mode) ? ELOOP : EISDIR);
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

File OpenBeneath(const std::string& root, const std::string& relative, File::Mode mode)
{
    const int flags = detail::OpenFlags(mode);
    mode_t created = 0;
    if (flags & O_CREAT) {
        std::string leaf;
        const ScopedFd folder(OpenParentBeneath(root, relative, leaf));
        // A new file takes the mode NewFileModeIn gives for its folder, or 0644 when the folder
        // cannot be opened.
        created = folder.Valid() ? detail::NewFileModeIn(folder.Get()) : 0644;
    }
    const int fd = OpenBeneathFd(root, relative, flags, created);
    if (fd < 0)
        return File();
    struct stat info {};
    // open succeeds on a folder when only reading, so folders are refused here.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        detail::SetLastError(EISDIR);
        return File();
    }
    return detail::FileHandleAccess::Adopt(fd);
}

bool CreateDirectoriesBeneath(const std::string& root, const std::string& relativeDirectory)
{
    std::vector<std::string> parts;
    if (!SplitRelative(relativeDirectory, parts))
        return false;
    // OpenRoot sets LastError itself when it fails.
    int current = OpenRoot(root);
    // Always a walk: each step is taken from a folder already held open.
    for (size_t i = 0; current >= 0 && i < parts.size(); ++i) {
        const char* part = parts[i].c_str();
        int next = OpenStep(current, part, O_RDONLY | O_DIRECTORY, 0);
        // EEXIST means the folder appeared between the open and mkdirat, so the open is tried
        // again.
        if (next < 0 && errno == ENOENT && (::mkdirat(current, part, 0755) == 0 || errno == EEXIST))
            next = OpenStep(current, part, O_RDONLY | O_DIRECTORY, 0);
        if (next < 0)
            detail::SetLastError(errno);
        ::close(current);
        current = next;
    }
    if (current < 0)
        return false;
    ::close(current);
    return true;
}

bool RenameBeneath(const std::string& root, const std::string& from, const std::string& to)
{
    std::string fromLeaf, toLeaf;
    ScopedFd fromDir(OpenParentBeneath(root, from, fromLeaf));
    if (!fromDir.Valid())
        return false;
    ScopedFd toDir(OpenParentBeneath(root, to, toLeaf));
    if (!toDir.Valid())
        return false;
    if (::renameat(fromDir.Get(), fromLeaf.c_str(), toDir.Get(), toLeaf.c_str()) != 0)
        return detail::Fail(false);
    // The rename lasts only once the folder's entry is on disk.
    ::fsync(toDir.Get());
    return true;
}

bool RemoveBeneath(const std::string& root, const std::string& relative)
{
    std::string leaf;
    ScopedFd dir(OpenParentBeneath(root, relative, leaf));
    if (!dir.Valid())
        return false;
    // Flags 0 removes only a non-folder entry.
    if (::unlinkat(dir.Get(), leaf.c_str(), 0) != 0)
        return detail::Fail(false);
    return true;
}

std::optional<uint64_t> FreeSpace(const std::string& directory)
{
    struct statvfs info {};
    if (::statvfs(directory.c_str(), &info) != 0)
        return detail::Fail(std::optional<uint64_t>());
    // f_bavail counts blocks free to unprivileged users; f_frsize is their size.
    return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

std::string TemporaryNameFor(const std::string& path)
{
    // "a/b.bin" in process 4242 gives "a/b.bin.zarn-4242.tmp".
    return path + kTemporaryInfix + std::to_string(::getpid()) + kTemporarySuffix;
}

int RemoveStaleTemporaryFiles(const std::string& root, const std::string& relativeDirectory)
{
    const int fd = OpenBeneathFd(root, relativeDirectory, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0)
        return 0;
    // On success the DIR takes the descriptor, and closedir below closes it.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    const long self = static_cast<long>(::getpid());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        long pid = 0;
        // Temporaries of this process are removed too, along with those of ended processes; those
        // of live processes stay.
        if (!IsTemporaryOf(entry->d_name, pid) || (pid != self && !ProcessGone(pid)))
            continue;
        struct stat info {};
        // Folders, and entries that cannot be examined, are left alone.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace platform
