#pragma once

#include <string>

// The installed game's version against the server's "version.ver", with the
// folders and the version URL of Config().
class VersionComparison {
public:
    enum Result : int { kSame = 0, kDifferent = 1, kFailed = 2 };

    static constexpr const char* kVersionFile = "version.ver";
    static constexpr const char* kServerCopy = "_version.ver";

    // The first line of the data folder's "version.ver", else of the
    // launcher folder's, else empty.
    static std::string LocalVersion();
    // Fetches the server's version as "_version.ver" into the data folder.
    // kFailed after the fetch's own numbered error; kDifferent also when the
    // copy cannot be read.
    static Result Compare();
    // After an update: the server's version becomes the data folder's
    // "version.ver". False after the fetch's numbered error.
    static bool FetchInstalledVersion();
};
