/*
 * Turns the launcher's argument list into a PredownloadCommandLine. The first two arguments are
 * taken whole, and the rest are joined with spaces and split again, so empty pieces drop out.
 */
#include "predownload/PredownloadCommandLine.h"

#include <cstdlib>
#include <sstream>

namespace {

constexpr size_t kQuotedValues = 2;
constexpr size_t kMinimumTokens = 4;

}  // namespace

std::optional<PredownloadCommandLine> ParsePredownloadCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.size() < kQuotedValues)
        return std::nullopt;
    std::string rest;
    for (size_t i = kQuotedValues; i < arguments.size(); ++i)
        rest += arguments[i] + " ";
    std::vector<std::string> tokens;
    std::istringstream stream(rest);
    // Splitting at single spaces gives an empty token for each doubled or trailing space; these
    // are skipped, so "a  b " gives two tokens.
    for (std::string token; std::getline(stream, token, ' ');) {
        if (!token.empty())
            tokens.push_back(token);
    }
    if (tokens.size() < kMinimumTokens)
        return std::nullopt;

    PredownloadCommandLine commandLine;
    commandLine.version = arguments[0];
    commandLine.dataFolder = arguments[1];
    commandLine.baseUrl = tokens[0];
    commandLine.current = tokens[1];
    // As atoi reads it: leading digits, 0 when there are none.
    commandLine.language = static_cast<int>(std::strtol(tokens[2].c_str(), nullptr, 10));
    // The fourth token and every one after it are list names, so the minimum of four tokens always
    // leaves at least one name.
    commandLine.listNames.assign(tokens.begin() + 3, tokens.end());
    return commandLine;
}
