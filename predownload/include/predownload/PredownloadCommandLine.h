#pragma once

#include <optional>
#include <string>
#include <vector>

// What the launcher asks the pre-download program to fetch. It starts the
// program with "\"version\" \"data folder\" base current language " followed by
// "patchlist%d.txt " for every missing part.
struct PredownloadCommandLine {
    std::string version;     // the version being fetched ahead of time
    std::string dataFolder;  // the launcher's data folder, with its trailing separator
    std::string baseUrl;     // the pre-download base; list and file names follow it
    std::string current;     // the part number the launcher asked for, kept as text
    int language = 0;        // the player's language number (not used further)
    std::vector<std::string> listNames;
};

// The program's arguments (without its name): the first two are the quoted
// values, the rest are joined, trimmed and split at spaces into tokens.
// Nothing when the quoted values are missing or fewer than four tokens follow.
std::optional<PredownloadCommandLine> ParsePredownloadCommandLine(const std::vector<std::string>& arguments);
