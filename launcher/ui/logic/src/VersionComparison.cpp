/*
 * Compares the installed version line with the server's. The local line comes from the data
 * folder, or else from the launcher folder, or else is empty. The server file is downloaded fresh
 * before each comparison.
 */
#include "uilogic/VersionComparison.h"

#include <optional>

#include "app/Configuration.h"
#include "app/DocumentsFetch.h"
#include "host/TextLines.h"
#include "platform/FileContent.h"

namespace {

// The first line as text mode reads it; nothing when the file cannot be read.
std::optional<std::string> FirstLine(const std::string& path)
{
    return platform::ReadFirstLine(path);
}

}  // namespace

std::string VersionComparison::LocalVersion()
{
    // The data folder's copy wins, and the launcher folder is used only when it cannot be read.
    if (auto line = FirstLine(Config().dataDirectory + kVersionFile))
        return *line;
    return FirstLine(Config().launcherDirectory + kVersionFile).value_or(std::string());
}

VersionComparison::Result VersionComparison::Compare()
{
    const std::string local = LocalVersion();
    // The local line is read before the download, so a failed fetch reports kFailed and an
    // unreadable fetched copy reports kDifferent.
    if (!FetchToDocuments(Config().dataDirectory, Config().endpoints.Record().versionUrl, kServerCopy))
        return kFailed;
    const auto server = FirstLine(Config().dataDirectory + kServerCopy);
    if (!server)
        return kDifferent;
    // Only the server line is trimmed: a server " 1.0 " against a local "1.0" is kSame, but
    // against a local " 1.0 " it is kDifferent.
    return TrimSpace(*server) == local ? kSame : kDifferent;
}

bool VersionComparison::FetchInstalledVersion()
{
    return FetchToDocuments(Config().dataDirectory, Config().endpoints.Record().versionUrl, kVersionFile);
}
