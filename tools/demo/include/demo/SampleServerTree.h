#pragma once

#include <string>

#include "demo/SampleGame.h"

// The servers' side of the demo game below one web root: the patch base with
// its version file, management file, empty launcher list, patch lists,
// always-checked lists and files; the master base with the 'm' files. Every
// patch-list file is stored as its name + ".pat".
class SampleServerTree {
public:
    static constexpr const char* kPatchPath = "patch_prod/patches/";
    static constexpr const char* kMasterPath = "patch_prod/patches_master/";

    // Split transfers start above this size in the demo.
    static constexpr int kParallelFileSize = 1024 * 1024;

    // Clients reach the web root as "http://" + `host` + "/"; the host may
    // carry ":port".
    static std::string ServerUrl(const std::string& host);
    static std::string PatchUrl(const std::string& host);
    static std::string MasterUrl(const std::string& host);

    // "key=value" lines with the bases and the engine's tuning.
    static std::string ManagementText(const std::string& host);

    // Writes everything below `root`; throws std::runtime_error when a file
    // cannot be written.
    static void Write(const SampleGame& game, const std::string& root, const std::string& host);
};
