#pragma once

#include <sys/stat.h>

#include <string>

namespace platform::detail {

// The mode of a file created in a folder: where only the owner may enter (the
// data folder, 0700) the file is the owner's alone (0600); elsewhere, as in
// the game's installation, it gets the usual 0644. Files that exist keep
// theirs.
inline mode_t NewFileModeFor(const struct stat& folder)
{
    return (folder.st_mode & 077) == 0 ? 0600 : 0644;
}

inline mode_t NewFileModeIn(int folderFd)
{
    struct stat info {};
    return ::fstat(folderFd, &info) == 0 ? NewFileModeFor(info) : 0644;
}

// For `path`'s folder ("." for a bare name).
inline mode_t NewFileModeBeside(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 ? NewFileModeFor(info) : 0644;
}

}  // namespace platform::detail
