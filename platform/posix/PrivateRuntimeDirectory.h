#pragma once

#include <optional>
#include <string>

namespace platform::detail {

// The folder that holds this user's instance locks and shared memory:
// "$XDG_RUNTIME_DIR/zarn", or "/tmp/zarn-<uid>" when XDG_RUNTIME_DIR is not
// an absolute path to a folder of ours. Created 0700. Nothing (LastError()
// set) when it cannot be made, or when it is not a real folder that only we
// can reach: someone else could then read or hold our files.
std::optional<std::string> PrivateRuntimeDirectory();

// The folder PrivateRuntimeDirectory would use, made or not, usable or not:
// for telling the player which folder is in the way.
std::string PrivateRuntimeDirectoryPath();

// "<that folder>/<name><suffix>". Nothing for an empty name or one that
// could lead out of the folder.
std::optional<std::string> PrivateRuntimeFile(const std::string& name, const char* suffix);

}  // namespace platform::detail
