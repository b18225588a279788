/*
 * Downloads the management file into the data folder and loads its key-value lines into the
 * configuration. The patch base comes from PatchURL, and the backup servers are switched in when
 * the primary patch server fails its check and the backup passes.
 */
#include "app/ManagementFile.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "app/DocumentsFetch.h"
#include "foundation/Stream/FileContents.h"
#include "host/NumberedError.h"
#include "host/TextLines.h"
#include "patch/HttpAck.h"
#include "platform/Error.h"

namespace {

constexpr char kFileName[] = "management_beta.txt";

int SeededRandomNumber()
{
    // Reseeded with the current second on every call, so two fetches in the same second get the
    // same suffix.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return std::rand();
}

void FallBackToBackup(const ManagementServers& servers, Configuration& config)
{
    // Both backup addresses are needed; Overwrite is used because Insert would keep the values
    // already read.
    if (servers.backupMasterUrl.empty() || servers.backupPatchUrl.empty())
        return;
    if (Vorn::HttpAck::Check(servers.patchUrl) || !Vorn::HttpAck::Check(servers.backupPatchUrl))
        return;
    config.endpoints.SetPatchBase(servers.backupPatchUrl);
    config.management.Overwrite("PatchURL", servers.backupPatchUrl);
    config.management.Overwrite("MasterURL", servers.backupMasterUrl);
}

}  // namespace

ManagementServers ReadManagementTable(std::string_view content, Configuration& config)
{
    ManagementServers servers;
    for (const std::string_view line : SplitLines(content)) {
        // Lines shorter than two characters and lines starting with ';' are skipped, as are lines
        // without a key-value split.
        if (line.size() < 2 || line.front() == ';')
            continue;
        const auto pair = SplitKeyValue(line);
        if (!pair)
            continue;
        const std::string key(pair->key);
        const std::string value(pair->value);
        // For a repeated key the table keeps its first value, while the patch base and servers
        // follow the last.
        config.management.Insert(key, value);
        if (key == "PatchURL") {
            config.endpoints.SetPatchBase(value);
            servers.patchUrl = value;
        } else if (key == "BackupMasterURL") {
            servers.backupMasterUrl = value;
        } else if (key == "BackupPatchURL") {
            servers.backupPatchUrl = value;
        }
    }
    return servers;
}

bool FetchManagementFile(Configuration& config, const std::function<int()>& randomNumber)
{
    char suffix[16];
    // The number modulo 10000, padded to four digits, follows "?": 123456 gives "?3456" and 7
    // gives "?0007".
    std::snprintf(suffix, sizeof suffix, "?%04d", (randomNumber ? randomNumber() : SeededRandomNumber()) % 10000);
    if (!FetchToDocuments(config.dataDirectory, config.endpoints.Record().managementUrl + suffix, kFileName))
        return false;
    return LoadManagementFile(config.dataDirectory + kFileName, config);
}

bool LoadManagementFile(const std::string& path, Configuration& config)
{
    const auto content = Mirev::Stream::ReadFileContents(path);
    if (!content) {
        // The launcher cannot go on without it: the player must see why.
        ReportWin32Error(path, platform::LastError());
        return false;
    }
    FallBackToBackup(ReadManagementTable(*content, config), config);
    return true;
}
