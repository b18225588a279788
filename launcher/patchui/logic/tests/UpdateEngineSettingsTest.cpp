// The configuration read from the management table, the registry store and
// the settings file, all kept in temporary folders.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/Configuration.h"
#include "patchuilogic/UpdateEngineSettings.h"
#include "platform/Registry.h"
#include "settings/UserSettings.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::TemporaryDirectory;

namespace {

// The test writes InstallPath under this key and expects FromConfiguration to take the second
// directory from it.
constexpr char kKey[] = "Software\\ORMA\\ZARNORBIT\\Settings";

// Each test gets its own temporary home, with HOME and XDG_CONFIG_HOME pointing into it. The
// global management table is emptied on both sides of every test, so keys inserted by one test
// never reach the next.
class EngineSettings : public ::testing::Test {
protected:
    TemporaryDirectory home;
    testsupport::ScopedEnvironment environment;

    void SetUp() override
    {
        environment.Set("HOME", home.Path());
        environment.Set("XDG_CONFIG_HOME", home / "config");
        // Config() is shared by every test, so keys left over from an earlier test would change
        // the values read here.
        Config().management = ManagementTable();
        // The trailing slash is kept: the next test expects baseDirectory to equal home/"game/"
        // and the cache path to be that folder with zarnfile.cache appended.
        Config().launcherDirectory = home / "game/";
    }
    // The table is cleared again on the way out because Config() outlives the fixture.
    void TearDown() override { Config().management = ManagementTable(); }
};

}  // namespace

// An empty table gives the defaults 30000, 10, 0xA00000, false and 0. CloudThreadControl "2" gives
// true and "0" gives false, so any nonzero value switches it on.
TEST_F(EngineSettings, TuningValuesComeFromTheManagementTableWithTheirDefaults)
{
    const struct {
        std::vector<std::pair<std::string, std::string>> management;
        int timeoutMs;
        int attempts;
        int64_t splitThreshold;
        bool cloudThreadControl;
        int threadNum;
    } cases[] = {
        {{}, 30000, 10, 0xA00000, false, 0},
        {{{"TimeOut", "5000"}, {"RetryNum", "3"}, {"ParallelFileSize", "1048576"}, {"CloudThreadControl", "2"},
          {"ThreadNum", "8"}},
         5000, 3, 1048576, true, 8},
        {{{"CloudThreadControl", "0"}}, 30000, 10, 0xA00000, false, 0},
    };
    // Every case starts from an empty table; otherwise the second case's keys would still be
    // present when the third case runs.
    for (const auto& c : cases) {
        Config().management = ManagementTable();
        for (const auto& [key, value] : c.management)
            Config().management.Insert(key, value);
        // false is the full-check flag; ServersFoldersAndWorkers passes true and expects fullCheck
        // to be true.
        const auto settings = UpdateEngineSettings::FromConfiguration(false);
        EXPECT_EQ(settings.timeoutMs, c.timeoutMs);
        EXPECT_EQ(settings.attempts, c.attempts);
        EXPECT_EQ(settings.splitThreshold, c.splitThreshold);
        EXPECT_EQ(settings.cloudThreadControl, c.cloudThreadControl);
        EXPECT_EQ(settings.threadNum, c.threadNum);
    }
}

// checkWorkers is CrcThreadNum clamped between 1 and the hardware thread count. For example,
// CrcThreadNum 3 on a 2-thread machine gives 2, and a hardware count of 0 gives 1. With no data
// download setting, the list is the prologue list.
TEST_F(EngineSettings, ServersFoldersAndWorkers)
{
    Config().management.Insert("MasterURL", "http://master.test/zarn/");
    Config().management.Insert("PatchURL", "http://patch.test/zarn/");
    Config().management.Insert("ThreadNum", "1");
    Config().management.Insert("CrcThreadNum", "3");
    const auto settings = UpdateEngineSettings::FromConfiguration(true);
    EXPECT_EQ(settings.masterUrl, "http://master.test/zarn/");
    EXPECT_EQ(settings.patchUrl, "http://patch.test/zarn/");
    EXPECT_EQ(settings.baseDirectory, home / "game/");
    EXPECT_EQ(settings.cachePath, home / "game/zarnfile.cache");
    EXPECT_TRUE(settings.fullCheck);
    EXPECT_EQ(settings.listName, "patchlist_prologue.txt");
    EXPECT_GE(settings.downloadWorkers, 1);
    EXPECT_EQ(settings.checkWorkers, std::min(3, std::max(1, static_cast<int>(std::thread::hardware_concurrency()))));
}

// Only an existing folder is taken. A path that does not exist and an empty path both leave
// secondDirectory empty.
TEST_F(EngineSettings, TheInstallPathCountsOnlyWhenItIsAFolder)
{
    std::filesystem::create_directories(home / "other install");
    const struct {
        std::string installPath;
        std::string secondDirectory;
    } cases[] = {
        {home / "other install", home / "other install"},
        {home / "missing", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installPath);
        // ASSERT stops the test if the write fails, since the expectation would otherwise read a
        // stale value.
        ASSERT_TRUE(platform::registry::WriteString(kKey, "InstallPath", c.installPath));
        EXPECT_EQ(UpdateEngineSettings::FromConfiguration(false).secondDirectory, c.secondDirectory);
    }
}

// A data download value of 1 selects patchlist_all.txt and 0 selects patchlist_prologue.txt. The
// directories are set before loading, so the settings file lives in the temporary home.
TEST_F(EngineSettings, TheDataDownloadSettingChoosesTheWholeList)
{
    Settings().SetDirectories(home / "game", home / "documents/ZARN");
    Settings().LoadSettings();
    Settings().WriteInt(SettingKeys::kDataDownload, 1);
    EXPECT_EQ(UpdateEngineSettings::FromConfiguration(false).listName, "patchlist_all.txt");
    Settings().WriteInt(SettingKeys::kDataDownload, 0);
    EXPECT_EQ(UpdateEngineSettings::FromConfiguration(false).listName, "patchlist_prologue.txt");
}
