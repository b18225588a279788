#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::detail {

// The whole content of a file; nothing (LastError() set) when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces `path` with `content` in one step: written to a new file beside
// it, pushed to the disk, then renamed over it, so readers see the old or the
// new content and never a torn one.
bool ReplaceWholeFile(const std::string& path, const std::string& content, mode_t mode);

}  // namespace platform::detail
