#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a Windows-style command line into arguments with the Windows rules:
// white space separates, double quotes group, 2n backslashes before a quote
// give n backslashes and an open/close quote, 2n+1 give n and a literal quote,
// other backslashes are literal, and "" inside quotes gives one quote.
std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine);

// The inverse for one argument: quoted when it is empty or holds white space
// or quotes, so SplitWindowsCommandLine gives it back unchanged.
std::string QuoteWindowsArgument(std::string_view argument);

// Remembers the program's arguments (argv without the program name); call
// once from main.
void SetProcessArguments(int argc, const char* const* argv);
// The program's own command line as a Windows program sees it after its
// name: the remembered arguments joined with single spaces.
std::string ProcessCommandLine();
const std::vector<std::string>& ProcessArguments();

}  // namespace platform
