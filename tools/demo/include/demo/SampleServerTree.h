#pragma once

#include <string>
#include <vector>

#include "demo/SampleGame.h"

// The servers' side of the demo game below one web root: the patch base with
// its version file, management file, empty launcher list, patch lists,
// always-checked lists and files; the master base with the 'm' files; the
// pre-download base with the next version's parts; the launcher page. Every patch-list and
// pre-download file is stored as its name + ".pat".
class SampleServerTree {
public:
    static constexpr const char* kPatchPath = "patch_prod/patches/";
    static constexpr const char* kMasterPath = "patch_prod/patches_master/";
    // The next version, offered ahead of its release in numbered parts
    // "patchlist0.txt" to "patchlist<kPrecedeCurrent>.txt".
    static constexpr const char* kPrecedePath = "patch_prod/patches_precede/";
    static constexpr const char* kPrecedeVersion = "01.00.06";
    static constexpr int kPrecedeCurrent = 1;

    // Split transfers start above this size in the demo.
    static constexpr int kParallelFileSize = 1024 * 1024;

    // Clients reach the web root as "https://" + `host` + "/"; the host may
    // carry ":port".
    static std::string ServerUrl(const std::string& host);
    static std::string PatchUrl(const std::string& host);
    static std::string MasterUrl(const std::string& host);
    static std::string PrecedeUrl(const std::string& host);

    // Lines "name.pat<TAB>size<TAB>MD5" of one pre-download part, as the
    // pre-download program reads them.
    static std::string PrecedeListText(int part);

    // "key=value" lines with the bases and the engine's tuning.
    static std::string ManagementText(const std::string& host);

    // Writes everything below `root`; throws std::runtime_error when a file
    // cannot be written.
    static void Write(const SampleGame& game, const std::string& root, const std::string& host);

    // The lists Write puts below `root`: what decides what a launcher
    // installs or runs, so what a publisher signs.
    static std::vector<std::string> ListPaths(const std::string& root);

    // Signs every list with the stock `minisign -S -s secretKey -m LIST`
    // (a key made with -W: no passphrase), writing LIST.minisig beside it;
    // throws std::runtime_error when minisign fails.
    static void Sign(const std::string& root, const std::string& secretKey);
};
