/*
 * Gathers the patch engine's settings from management values, user settings and the configuration,
 * and copies them onto a PatchManager. FromConfiguration reads each value once, and Apply sets
 * them on the engine and turns its cache on.
 */
#include "patchuilogic/UpdateEngineSettings.h"

#include <algorithm>
#include <thread>

#include "app/Configuration.h"
#include "app/PatchListName.h"
#include "app/RegistryValues.h"
#include "patch/PatchManager.h"
#include "platform/FileSystem.h"
#include "settings/UserSettings.h"

namespace {

int Processors()
{
    // hardware_concurrency may report 0, so at least one processor is assumed.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int Workers(const char* key)
{
    // The engine maps each raw management value against the processor count to give a worker
    // count.
    return Vorn::PatchManager::MapThreadSetting(ManagementInt(key), Processors());
}

}  // namespace

UpdateEngineSettings UpdateEngineSettings::FromConfiguration(bool fullCheck)
{
    UpdateEngineSettings settings;
    settings.listName = PatchListName(Settings().ReadInt(SettingKeys::kDataDownload) != 0);
    settings.masterUrl = ManagementValue("MasterURL");
    settings.patchUrl = ManagementValue("PatchURL");
    settings.baseDirectory = Config().launcherDirectory;
    const std::string installPath = InstallPath();
    // The second folder is set only when an install path is given and exists; otherwise it keeps
    // its default.
    if (!installPath.empty() && platform::DirectoryExists(installPath))
        settings.secondDirectory = installPath;
    // threadNum keeps the raw value, which is later halved for throttling, while downloadWorkers
    // holds the mapped one.
    settings.threadNum = ManagementInt("ThreadNum");
    settings.downloadWorkers = Workers("ThreadNum");
    settings.segments = Workers("ParallelThreadNum");
    settings.checkWorkers = Workers("CrcThreadNum");
    // These defaults apply when the keys give no value: 30000 ms, 10 attempts and 0xA00000 bytes.
    settings.timeoutMs = ManagementInt("TimeOut", 30000);
    settings.attempts = ManagementInt("RetryNum", 10);
    settings.splitThreshold = ManagementInt("ParallelFileSize", 0xA00000);
    settings.cachePath = settings.baseDirectory + kCacheFileName;
    settings.cloudThreadControl = ManagementInt("CloudThreadControl") != 0;
    settings.fullCheck = fullCheck;
    return settings;
}

void UpdateEngineSettings::Apply(Vorn::PatchManager& manager) const
{
    manager.SetListName(listName);
    manager.SetSecondDirectory(secondDirectory);
    manager.SetCheckWorkers(checkWorkers);
    manager.SetDownloadWorkers(downloadWorkers);
    manager.SetSegments(segments);
    manager.SetTimeout(timeoutMs);
    manager.SetAttempts(attempts);
    manager.SetSplitThreshold(splitThreshold);
    manager.SetCachePath(cachePath);
    manager.EnableCache(true);
}
