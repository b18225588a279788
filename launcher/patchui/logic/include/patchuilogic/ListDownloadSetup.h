#pragma once

#include <functional>
#include <string>

// What a list download works with: its mode and flags as the caller chose
// them, and the folders and servers they lead to.
struct ListDownloadSetup {
    static constexpr const char* kLauncherListName = "launcherlist.txt";
    static constexpr const char* kVersionFileName = "version.ver";

    // Launcher mode downloads the launcher's own files into the download
    // folder; list mode installs each file of `listName` as it arrives.
    bool launcherMode = false;
    std::string listName;
    bool report = false;
    bool skipVersionCheck = false;

    std::string launcherDirectory;  // ends with the separator
    std::string documentDirectory;  // ends with the separator; empty when unknown
    std::string listUrl;
    std::string fileBaseUrl;
    std::string versionUrl;
    bool overseas = false;
    // The pre-download offer, run after a report run that installed nothing.
    std::function<void()> offerPredownload;

    // Start-up's launcher update.
    static ListDownloadSetup ForLauncher();
    // The game-start callers' list.
    static ListDownloadSetup ForList(const std::string& listName, bool report, bool skipVersionCheck);

    // GetDocumentPath + "download/".
    std::string DownloadDirectory() const;
    std::string LocalListPath() const { return DownloadDirectory() + listName; }
    // GetModulePath + "_precede/", filled by the pre-download program.
    std::string PrecedeDirectory() const { return launcherDirectory + "_precede/"; }
};
