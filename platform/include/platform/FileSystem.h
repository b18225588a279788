#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Path and directory operations. Failures return false or nothing and set
// LastError().

inline constexpr char kPathSeparator = '/';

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

}  // namespace platform
