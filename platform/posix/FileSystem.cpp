/*
 * Provides path helpers, stat-based queries, and moves and copies that replace their destination,
 * with failures recorded as this thread's last error. A copy is written to a temporary file beside
 * the destination, flushed, and renamed over it. The directory is then synced, so the name points
 * at the old file or the whole new one.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "ErrorState.h"
#include "platform/File.h"

namespace platform {
namespace {

// A rename is durable only once the directory entry itself is on disk.
void SyncDirectoryOf(const std::string& path)
{
    const int fd = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string TemporaryNameBeside(const std::string& path)
{
    // Staying in the same directory keeps the final rename on one file system; the process id
    // keeps two processes copying to the same name apart.
    return path + ".zarn-" + std::to_string(::getpid()) + ".tmp";
}

// Copies the bytes and permission bits of `from` into a new file `to`.
bool CopyContents(const std::string& from, const std::string& to)
{
    File source = File::Open(from, File::Mode::ReadExisting);
    if (!source.IsOpen())
        return false;
    File target = File::Open(to, File::Mode::CreateTruncate);
    if (!target.IsOpen())
        return false;
    struct stat info {};
    // Mode bits are set before any data is written; a failed stat or chmod leaves whatever mode
    // the open gave.
    if (::stat(from.c_str(), &info) == 0)
        ::chmod(to.c_str(), info.st_mode & 07777);

    std::vector<unsigned char> buffer(1 << 20);
    uint64_t offset = 0;
    for (;;) {
        const int64_t n = source.ReadAt(buffer.data(), buffer.size(), offset);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (!target.WriteAt(buffer.data(), static_cast<uint64_t>(n), offset))
            return false;
        offset += static_cast<uint64_t>(n);
    }
    return target.Flush();
}

// Copy to a temporary name beside `to`, then rename it into place.
bool CopyThenRename(const std::string& from, const std::string& to)
{
    const std::string temporary = TemporaryNameBeside(to);
    if (!CopyContents(from, temporary) || ::rename(temporary.c_str(), to.c_str()) != 0) {
        // errno is saved first because unlink may overwrite it; the temporary is removed whether
        // the copy or the rename failed.
        const int error = errno;
        ::unlink(temporary.c_str());
        detail::SetLastError(error);
        return false;
    }
    SyncDirectoryOf(to);
    return true;
}

}  // namespace

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path.front() == kPathSeparator;
}

std::string JoinPath(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    std::string joined = directory;
    if (joined.back() != kPathSeparator)
        joined += kPathSeparator;
    size_t start = 0;
    while (start < name.size() && name[start] == kPathSeparator)
        ++start;
    // Leading separators of name are dropped so it cannot discard directory: "a" with "//b" gives
    // a, one separator, then b. An empty directory returns name untouched.
    return joined + name.substr(start);
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return detail::Fail(false);
    return S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return detail::Fail(false);
    return S_ISDIR(info.st_mode);
}

std::optional<uint64_t> FileSize(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return detail::Fail(std::optional<uint64_t>());
    // Anything but a regular file, a FIFO or device included, is refused with EISDIR.
    if (!S_ISREG(info.st_mode)) {
        detail::SetLastError(EISDIR);
        return std::nullopt;
    }
    return static_cast<uint64_t>(info.st_size);
}

bool RenameReplace(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) == 0) {
        SyncDirectoryOf(to);
        return true;
    }
    // Only a cross-device rename falls back to copying; any other failure is returned.
    if (errno != EXDEV)
        return detail::Fail(false);
    if (!CopyThenRename(from, to))
        return false;
    ::unlink(from.c_str());
    return true;
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    struct stat info {};
    // lstat makes even a dangling link at the destination count as existing.
    if (failIfExists && ::lstat(to.c_str(), &info) == 0) {
        detail::SetLastError(EEXIST);
        return false;
    }
    return CopyThenRename(from, to);
}

bool CreateDirectories(const std::string& directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        detail::SetLastError(error.value());
        return false;
    }
    // create_directories reports no error when the directory already exists; this stat confirms
    // the path is a directory.
    return DirectoryExists(directory);
}

bool RemoveFile(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return detail::Fail(false);
    return true;
}

std::vector<std::pair<std::string, std::string>> ListFilesRecursively(const std::string& directory)
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code error;
    // Unreadable directories are skipped and directory links are not followed; the first other
    // error ends the walk with the list so far.
    fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, error), end;
    for (; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError))
            continue;
        const std::string full = it->path().string();
        // Each pair holds the path relative to directory in forward-slash form, then the full
        // path, so sorting orders by the relative path.
        files.emplace_back(it->path().lexically_relative(directory).generic_string(), full);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> SafeRelativePath(const std::string& name)
{
    if (name.empty() || name.find(':') != std::string::npos)
        return std::nullopt;
    // Control characters (NUL, ESC, DEL, ...) have no place in a file name.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return std::nullopt;
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = kPathSeparator;
    // Every component must be non-empty and not . or .., so a leading, trailing or doubled
    // separator is refused, as is dir\..\f.
    for (size_t start = 0;;) {
        const size_t end = path.find(kPathSeparator, start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return path;
}

}  // namespace platform
