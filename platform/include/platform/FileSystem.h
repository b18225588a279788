#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Path.h"

namespace platform {

// Path and directory operations. Failures return false or nothing and set
// LastError().

bool IsAbsolutePath(const std::string& path);

// `directory` joined with `name` by exactly one separator.
std::string JoinPath(const std::string& directory, const std::string& name);

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
std::optional<uint64_t> FileSize(const std::string& path);

// Moves `from` onto `to`, replacing an existing file in one step. Across file
// systems the file is copied next to `to` first and then renamed, so `to` is
// never seen half-written.
bool RenameReplace(const std::string& from, const std::string& to);

// Copies `from` to `to` (replacing it unless `failIfExists`), through a
// temporary file beside `to`.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// Creates `directory` and every missing parent.
bool CreateDirectories(const std::string& directory);

bool RemoveFile(const std::string& path);

// Every regular file below `directory`, as (path relative to it with "/"
// separators, full path), sorted by relative path. Unreadable parts are
// skipped; a missing directory gives nothing.
std::vector<std::pair<std::string, std::string>> ListFilesRecursively(const std::string& directory);

// A file name from a downloaded list ("data\\a.pak" or "data/a.pak") as a
// relative path with this system's separators. Nothing when the name is
// empty, absolute, names a drive or stream (":"), or has an empty, "." or
// ".." part: such a name could write outside the directory it is joined to.
std::optional<std::string> SafeRelativePath(const std::string& name);

}  // namespace platform
