#pragma once

#include <cstdint>
#include <string>

namespace Vorn {
class PatchManager;
}

// How the update window configures its patch engine: the list, the servers,
// the folders and the tuning values of the management table.
struct UpdateEngineSettings {
    static constexpr const char* kCacheFileName = "zarnfile.cache";

    std::string listName;
    std::string masterUrl;
    std::string patchUrl;
    std::string baseDirectory;    // ends with the separator
    std::string secondDirectory;  // an existing other installation, or empty
    int threadNum = 0;            // the management value as written, for the cloud throttle
    int checkWorkers = 1;
    int downloadWorkers = 1;
    int segments = 1;
    int timeoutMs = 30000;
    int attempts = 10;
    int64_t splitThreshold = 0xA00000;
    std::string cachePath;
    bool cloudThreadControl = false;
    bool fullCheck = false;  // the verified-entry cache is deleted before the run

    // From the management table, the registry's "InstallPath", the user
    // setting Ini.DataDownload and the launcher's folder.
    static UpdateEngineSettings FromConfiguration(bool fullCheck);

    // Everything but the start.
    void Apply(Vorn::PatchManager& manager) const;
};
