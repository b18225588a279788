#pragma once

#include <string>
#include <vector>

namespace platform {

// Folder operations that never follow a link: a link standing where a folder
// is expected is a link, not the folder it points to. Failures return false
// or nothing and set LastError().

// Something stands at `path`, a dangling link included.
bool EntryExists(const std::string& path);

// `path` is a folder itself, not a link to one.
bool IsRealDirectory(const std::string& path);

// The names directly in `directory`, sorted; nothing when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& directory);

// Removes `directory` when it is empty.
bool RemoveEmptyDirectory(const std::string& directory);

// Removes `path` and, when it is a real folder, everything below it; a link is
// removed as a link. True when nothing stands at `path` afterwards.
bool RemoveTree(const std::string& path);

}  // namespace platform
