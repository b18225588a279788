#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/Configuration.h"

// Downloads the management file (with "?NNNN" against caches) into the data
// folder and adds its pairs to config.management. "PatchURL" moves the patch
// base. When the file names a backup master and a backup patch server and its
// patch server does not answer but the backup does, the backup takes over,
// in the table too. False when the download fails (the player has seen the
// numbered error).
//
// `randomNumber` gives the number behind "?" (used modulo 10000); by default
// rand() seeded with the time.
bool FetchManagementFile(Configuration& config, const std::function<int()>& randomNumber = {});

// Adds the pairs of the downloaded management file at `path`, falling back to
// the backup servers as above. A file that cannot be read shows numbered
// error 104 with its path and the system error code, and answers false.
bool LoadManagementFile(const std::string& path, Configuration& config);

// The servers a management file names besides its table entries.
struct ManagementServers {
    std::string patchUrl;
    std::string backupMasterUrl;
    std::string backupPatchUrl;
};

// Adds the pairs of a management file's text to config.management (the first
// line of a key wins); "PatchURL" moves the patch base.
ManagementServers ReadManagementTable(std::string_view content, Configuration& config);
