#pragma once

#include <string>
#include <vector>

// How this launcher was started: its edition and the command-line switches.
// Filled once at start-up, read by everything after it.
struct LaunchFlags {
    bool overseas = false;             // a line "na" in edition.txt
    bool steam = false;                // "-steam", or steam_api64.dll beside an overseas launcher
    bool store = false;                // "-win10", or xgaming.dll
    bool epic = false;                 // "-epic", or eos_gaming.dll
    bool noCheck = false;              // "-nc"
    bool forceLauncherUpdate = false;  // "-ForceUpdateLauncher"
    bool bareMode = false;             // a command line of exactly "-bm"
    bool noUpdate = false;             // "-noupdate"
    std::string platformPassword;      // the text after "-AUTH_PASSWORD="

    bool PlatformEdition() const { return steam || store || epic; }
};

// The launcher's own reading of its command line: pieces between single
// spaces, an empty piece for each extra space, quotes without meaning.
std::vector<std::string> SplitAtSingleSpaces(const std::string& commandLine);

// The switches, the platform password and bare mode from the command line.
// Switches compare exactly and case-sensitively; other arguments are ignored.
void ApplySwitches(const std::string& commandLine, LaunchFlags& flags);

// Whether the edition file at `path` has a line that is exactly "na"; a
// missing file means the Japanese edition.
bool EditionFileSelectsOverseas(const std::string& path);

// Overseas launchers only: the first of "xgaming.dll", "steam_api64.dll",
// "eos_gaming.dll" found in `launcherDirectory` sets store, steam or epic.
// Flags set by switches stay set.
void ApplyEditionFiles(const std::string& launcherDirectory, LaunchFlags& flags);
