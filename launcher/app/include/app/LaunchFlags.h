#pragma once

#include <string>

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
