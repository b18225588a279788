/*
 * Loads and saves the runner choices under one registry key, and derives the prefix folder and log
 * path inside the data folder. Loading fills in missing values: esync and fsync default on, the
 * other flags off, and text values empty. Saving writes the values in order and stops at the first
 * failed write, so the values before it stay written.
 */
#include "settings/RunnerConfiguration.h"

#include <cstdint>

#include "foundation/Crypt/Crc32.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace {

constexpr char kKey[] = "Software\\ORMA\\ZARNORBIT\\Settings";

bool ReadFlag(const char* name, bool fallback)
{
    const auto value = platform::registry::ReadDword(kKey, name);
    // Any nonzero number counts as true; only a missing value gives the fallback.
    return value ? *value != 0 : fallback;
}

platform::RunnerKind KindOf(uint32_t value)
{
    // 1 is a custom Wine and 2 is Proton; 0 and any unknown number fall back to the system Wine.
    switch (value) {
    case 1:
        return platform::RunnerKind::CustomWine;
    case 2:
        return platform::RunnerKind::Proton;
    default:
        return platform::RunnerKind::SystemWine;
    }
}

uint32_t ValueOf(platform::RunnerKind kind)
{
    switch (kind) {
    case platform::RunnerKind::CustomWine:
        return 1;
    case platform::RunnerKind::Proton:
        return 2;
    case platform::RunnerKind::SystemWine:
        break;
    }
    // The system Wine and any value outside the enum store 0, which is KindOf's default.
    return 0;
}

}  // namespace

platform::RunnerSettings LoadRunnerSettings(const std::string& launcherDirectory, const std::string& dataDirectory)
{
    platform::RunnerSettings settings;
    settings.kind = KindOf(platform::registry::ReadDword(kKey, "RunnerKind").value_or(0));
    settings.folder = platform::registry::ReadString(kKey, "RunnerFolder").value_or("");
    settings.gamemode = ReadFlag("RunnerGamemode", false);
    settings.mangohud = ReadFlag("RunnerMangohud", false);
    settings.launchTemplate = platform::registry::ReadString(kKey, "RunnerLaunchCommand").value_or("");
    settings.esync = ReadFlag("RunnerEsync", true);
    settings.fsync = ReadFlag("RunnerFsync", true);
    settings.dxvkHud = ReadFlag("RunnerDxvkHud", false);
    settings.extraVariables = platform::registry::ReadString(kKey, "RunnerVariables").value_or("");
    // These are not stored: they are recomputed on every load, so they follow the current folders.
    settings.prefix = PrefixFolder(launcherDirectory, dataDirectory);
    settings.logFile = RunnerLogPath(dataDirectory);
    return settings;
}

bool SaveRunnerSettings(const platform::RunnerSettings& settings)
{
    using platform::registry::WriteDword;
    using platform::registry::WriteString;
    return WriteDword(kKey, "RunnerKind", ValueOf(settings.kind)) &&
           WriteString(kKey, "RunnerFolder", settings.folder) &&
           WriteDword(kKey, "RunnerGamemode", settings.gamemode) &&
           WriteDword(kKey, "RunnerMangohud", settings.mangohud) &&
           WriteString(kKey, "RunnerLaunchCommand", settings.launchTemplate) &&
           WriteDword(kKey, "RunnerEsync", settings.esync) && WriteDword(kKey, "RunnerFsync", settings.fsync) &&
           WriteDword(kKey, "RunnerDxvkHud", settings.dxvkHud) &&
           WriteString(kKey, "RunnerVariables", settings.extraVariables);
}

std::string PrefixFolder(const std::string& launcherDirectory, const std::string& dataDirectory)
{
    // Trailing separators are stripped first, so "/games/zarn/" and "/games/zarn" give the same
    // name and checksum.
    const std::string installation = platform::WithoutTrailingSeparators(launcherDirectory);
    std::string name = platform::FileNameOf(installation);
    // A root directory has no last name, so it is called "root".
    if (name.empty())
        name = "root";
    const uint32_t crc = Mirev::Crypt::Crc32::Compute(installation.data(), installation.size());
    // For a launcher in /games/zarn this gives <data>/wine/zarn-<checksum text>, so two
    // installations with the same folder name still get separate prefixes.
    return platform::JoinPath(platform::JoinPath(dataDirectory, "wine"), name + "-" + Mirev::Crypt::Crc32::Text(crc));
}

std::string RunnerLogPath(const std::string& dataDirectory)
{
    return platform::JoinPath(dataDirectory, "wine.log");
}
