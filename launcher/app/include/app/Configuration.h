#pragma once

#include <string>

#include "app/Endpoints.h"
#include "app/ManagementTable.h"
#include "app/OverrideSwitches.h"

// What the launcher knows about its servers and folders after start-up.
struct Configuration {
    // Both end with "/"; start-up fills them before anything is read.
    std::string launcherDirectory;
    std::string dataDirectory;  // the game's folder under the user's Documents
    Endpoints endpoints;
    OverrideSwitches switches;
    ManagementTable management;
};

// The process's configuration.
Configuration& Config();

// The management table of Config().
std::string ManagementValue(const std::string& key, const std::string& defaultValue = {});
int ManagementInt(const std::string& key, int defaultValue = 0);
bool ManagementFlag(const std::string& key);
