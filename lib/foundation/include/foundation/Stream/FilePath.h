#pragma once

#include <string>

namespace Mirev::Stream {

// A relative file name is taken below the launcher directory of the current
// StartUpInformation; absolute names, and any name while no launcher
// directory is known, stay as they are.
std::string ResolveFileName(const std::string& name);

}  // namespace Mirev::Stream
