#pragma once

#include <optional>
#include <string>

namespace Mirev::Stream {

// The whole file as bytes (a relative name below the launcher directory);
// nothing when it cannot be opened or read.
std::optional<std::string> ReadFileContents(const std::string& fileName);

}  // namespace Mirev::Stream
