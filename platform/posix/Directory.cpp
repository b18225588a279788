/*
 * Wraps std::filesystem and rmdir for directory queries and removal. Failures are recorded as this
 * thread's last error rather than thrown.
 */
#include "platform/Directory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "ErrorState.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Records the code and returns false, so callers can write success || Failed(error).
bool Failed(const std::error_code& error)
{
    detail::SetLastError(error.value());
    return false;
}

}  // namespace

bool EntryExists(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling symbolic link still counts as existing.
    const bool exists = fs::exists(fs::symlink_status(path, error));
    if (error)
        detail::SetLastError(error.value());
    return exists;
}

bool IsRealDirectory(const std::string& path)
{
    std::error_code error;
    // A link to a directory does not count here, and errors are not recorded; they simply give
    // false.
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

std::vector<std::string> ListDirectory(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    // Iteration stops at the first error, and the names read so far are still returned, sorted.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    if (error)
        detail::SetLastError(error.value());
    std::sort(names.begin(), names.end());
    return names;
}

bool RemoveEmptyDirectory(const std::string& directory)
{
    return ::rmdir(directory.c_str()) == 0 || detail::Fail(false);
}

bool RemoveTree(const std::string& path)
{
    // remove_all removes a link itself and never descends through one.
    std::error_code error;
    fs::remove_all(path, error);
    return !error || Failed(error);
}

}  // namespace platform
