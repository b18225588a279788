/*
 * Splits and quotes command lines by the Windows rules and remembers this process's own arguments.
 * Split does the work for both splitters, which differ only in what a doubled quote inside quotes
 * does. QuoteWindowsArgument gives text that SplitWindowsCommandLine reads back as the same single
 * argument. SetProcessArguments must run first; until then ProcessCommandLine and ProcessArguments
 * give nothing.
 */
#include "platform/CommandLine.h"
#include "platform/ShellCommandLine.h"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<std::string>& RememberedArguments()
{
    // A function-local static, built on first use and empty until SetProcessArguments fills it.
    static std::vector<std::string> arguments;
    return arguments;
}

// The C runtime keeps a quoted part open after "" inside it; CommandLineToArgvW ends it.
std::vector<std::string> Split(std::string_view commandLine, bool doubledQuoteEndsQuoting)
{
    std::vector<std::string> arguments;
    const size_t end = commandLine.size();
    size_t i = 0;
    for (;;) {
        while (i < end && IsBlank(commandLine[i]))
            ++i;
        // Trailing blanks add no argument, and an empty line gives none; a bare "" still gives one
        // empty argument.
        if (i == end)
            return arguments;
        std::string argument;
        bool quoted = false;
        while (i < end && (quoted || !IsBlank(commandLine[i]))) {
            if (commandLine[i] == '\\') {
                // find_first_not_of gives npos when the backslashes run to the end; min clamps
                // that to end.
                const size_t run = std::min(commandLine.find_first_not_of('\\', i), end) - i;
                i += run;
                if (i == end || commandLine[i] != '"') {
                    argument.append(run, '\\');
                    continue;
                }
                // After an even run the quote still opens or closes.
                argument.append(run / 2, '\\');
                if (run % 2 == 0)
                    continue;
                // An odd run escapes the quote: \\\" gives \" and the ++i below steps over the
                // quote.
                argument += '"';
            } else if (commandLine[i] == '"') {
                // With "a""b c", "" inside quotes adds one quote; SplitShellCommandLine then also
                // closes quoting, so " c" splits off.
                if (quoted && i + 1 < end && commandLine[i + 1] == '"') {
                    argument += '"';
                    ++i;
                    if (doubledQuoteEndsQuoting)
                        quoted = false;
                } else {
                    quoted = !quoted;
                }
            } else {
                argument += commandLine[i];
            }
            ++i;
        }
        arguments.push_back(std::move(argument));
    }
}

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine)
{
    return Split(commandLine, false);
}

std::vector<std::string> SplitShellCommandLine(std::string_view commandLine)
{
    return Split(commandLine, true);
}

std::string QuoteWindowsArgument(std::string_view argument)
{
    // An empty argument needs the quotes to survive as one argument.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes double only where a quote follows them.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

void SetProcessArguments(int argc, const char* const* argv)
{
    std::vector<std::string>& arguments = RememberedArguments();
    arguments.clear();
    // Starts at 1, leaving out the program name.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
}

std::string ProcessCommandLine()
{
    const std::vector<std::string>& arguments = RememberedArguments();
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        // Joined with single spaces and no quoting.
        line += arguments[i];
    }
    return line;
}

const std::vector<std::string>& ProcessArguments()
{
    return RememberedArguments();
}

}  // namespace platform
