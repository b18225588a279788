#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a command line the way CommandLineToArgvW does, which is how a
// Windows program started through Wine gets its arguments back: the rules of
// SplitWindowsCommandLine, except that "" inside quotes gives one quote and
// ends the quoted part ("a""b c" is a"b and c).
std::vector<std::string> SplitShellCommandLine(std::string_view commandLine);

}  // namespace platform
