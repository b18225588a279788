#pragma once

#include <string>

#include "platform/Runner.h"

// The runner the player chose for Windows programs, kept in the launcher's own
// per-user registry key "Software\ORMA\ZARNORBIT\Settings" (never in the game's
// settings files). A missing value keeps its default: System Wine, esync and
// fsync on, everything else off.
//   RunnerKind (DWORD: 0 System Wine, 1 Custom Wine, 2 Proton), RunnerFolder,
//   RunnerGamemode, RunnerMangohud, RunnerLaunchCommand, RunnerEsync,
//   RunnerFsync, RunnerDxvkHud, RunnerVariables ("NAME=value" lines).

// The settings for the installation in `launcherDirectory`, with its prefix
// and the runner's log under `dataDirectory` (the user's data folder).
platform::RunnerSettings LoadRunnerSettings(const std::string& launcherDirectory, const std::string& dataDirectory);
// Stores every value but the prefix and the log, which follow from the folders.
bool SaveRunnerSettings(const platform::RunnerSettings& settings);

// One prefix per installation: "wine/<folder name>-<CRC-32 of its path>" in
// the data folder, so two installations never share one and the game folder,
// which may be shared or read-only, stays untouched.
std::string PrefixFolder(const std::string& launcherDirectory, const std::string& dataDirectory);
// "wine.log" in the data folder.
std::string RunnerLogPath(const std::string& dataDirectory);
