// Update runs with the real patch engine against real servers on loopback,
// into temporary installations.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/Configuration.h"
#include "app/GameLauncher.h"
#include "host/NumberedError.h"
#include "host/TextTable.h"
#include "patch/PatchManager.h"
#include "patchuilogic/ThreadDownloadModel.h"
#include "platform/InstanceLock.h"
#include "platform/Registry.h"
#include "support/Eventually.h"
#include "support/FaultServer.h"
#include "support/GameTree.h"
#include "support/NginxServer.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "testui/RecordingUi.h"

using testsupport::Eventually;
using testsupport::GameTree;
using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
using Result = ThreadDownloadModel::TickResult;
namespace fs = std::filesystem;

namespace {

// Number of files in the generated tree; the expected count texts are built from it.
constexpr int kFiles = 24;

// Points HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR into the temporary root, so configuration,
// registry writes and locks stay per test. The tree is generated in the server folder. now is a
// fake clock handed to each model.
class ThreadDownload : public ::testing::Test {
protected:
    TemporaryDirectory root;
    testsupport::ScopedEnvironment environment;
    std::string server = root / "server";
    std::string game = root / "game/";
    GameTree tree{server, {kFiles, {}, 3}};
    testui::RecordingUi ui;
    int64_t now = 1'700'000'000;

    // The global configuration is reset first so earlier tests leave nothing behind. RetryNum is
    // set to 2. The list is then copied to the name the engine will request, so the server can
    // answer it.
    void SetUp() override
    {
        environment.Set("HOME", root.Path());
        environment.Set("XDG_CONFIG_HOME", root / "config");
        environment.Set("XDG_RUNTIME_DIR", root.Path());
        fs::create_directories(game);
        Config().management = ManagementTable();
        Config().launcherDirectory = game;
        Config().management.Insert("RetryNum", "2");
        // The list under the name the update asks for.
        fs::copy_file(server + "/patchlist.txt", server + "/" + UpdateEngineSettings::FromConfiguration(false).listName);
    }
    // Config() is global, so the management table is cleared again or the next test would inherit
    // these URLs and settings.
    void TearDown() override { Config().management = ManagementTable(); }

    // One server answers for both the master and the patch URL.
    void Serve(const std::string& baseUrl)
    {
        Config().management.Overwrite("MasterURL", baseUrl);
        Config().management.Overwrite("PatchURL", baseUrl);
    }

    // fullCheck passes straight into the settings; the clock lambda reads the fixture's now.
    ThreadDownloadModel Make(bool fullCheck = false)
    {
        return ThreadDownloadModel(UpdateEngineSettings::FromConfiguration(fullCheck), [this] { return now; });
    }

    // The window's timer until the window would close.
    void Run(ThreadDownloadModel& model)
    {
        // Each poll advances the fake clock by one second, as the window's timer would, until Tick
        // reports Ended.
        model.Start();
        ASSERT_TRUE(Eventually([&] {
            ++now;
            return model.Tick(false) == Result::Ended;
        }));
    }

    void InstallAll() const { Install(tree); }

    // Writes every file of the given tree into the game folder, so that tree counts as already
    // installed.
    void Install(const GameTree& files) const
    {
        for (const auto& file : files.Files()) {
            fs::create_directories(fs::path(game + file.name).parent_path());
            std::ofstream(game + file.name, std::ios::binary) << files.Content(file);
        }
    }
};

// Builds the expected count text. For example, CountText(24, 24, 2) gives "     24 / 24 (2 / 2)",
// where the last pair is the phase out of two.
std::string CountText(int shown, int total, int phase)
{
    char text[64];
    std::snprintf(text, sizeof text, "%7d / %d (%d / 2)", shown, total, phase);
    return text;
}

}  // namespace

// After a full run the game folder matches the tree and progress is 100. The count shows phase 2,
// the engine has been released, and the cache file exists.
TEST_F(ThreadDownload, AnUpdateInstallsEveryFileAndEnds)
{
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    auto model = Make();
    Run(model);

    EXPECT_TRUE(tree.Differences(game).empty());
    EXPECT_FALSE(model.Failed());
    EXPECT_FALSE(model.Cancelled());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(model.Progress(), 100);
    EXPECT_EQ(model.CountText(), CountText(kFiles, kFiles, 2));
    EXPECT_EQ(model.Engine(), nullptr) << "the engine is gone when the window closes";
    EXPECT_TRUE(fs::exists(game + "zarnfile.cache"));
}

// When everything is already installed, the run stops in phase 1 and the server logs a single
// request.
TEST_F(ThreadDownload, AnInstallationThatIsUpToDateEndsAfterTheCheck)
{
    InstallAll();
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    auto model = Make();
    Run(model);

    EXPECT_EQ(model.CountText(), CountText(kFiles, kFiles, 1));
    EXPECT_FALSE(model.Failed());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(nginx.AccessLog().size(), 1u) << "only the list";
}

// Removing one .pat makes the server answer 404. Exactly one message appears, with
// kUpdateFailedError and the text of numbered error 140, whose detail names the file, the status
// 404 and Win32Error 0.
TEST_F(ThreadDownload, AFailedRunShowsError140WithItsDetail)
{
    const auto& missing = tree.Files()[5];
    fs::remove(server + "/" + missing.name + ".pat");
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    auto model = Make();
    Run(model);

    EXPECT_TRUE(model.Failed());
    EXPECT_FALSE(model.Cancelled());
    const std::string detail = "Filename   :" + missing.name + ".pat\nError      :404\nWin32Error :0";
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].errorCode, ThreadDownloadModel::kUpdateFailedError);
    EXPECT_EQ(ui.messages[0].text, NumberedErrorMessage(Texts(), 140, &detail)->text);
}

TEST_F(ThreadDownload, CancelEndsTheRunWithoutAMessage)
{
    // The transfer rate is limited so that the cancel lands while files are still downloading.
    NginxServer nginx(server, {nullptr, "limit_rate 20k;"});
    Serve(nginx.BaseUrl());
    auto model = Make();
    model.Start();
    model.Cancel();
    // A second Cancel still ends as a plain cancel with no message.
    model.Cancel();
    ASSERT_TRUE(Eventually([&] { return model.Tick(false) == Result::Ended; }));
    EXPECT_TRUE(model.Cancelled());
    EXPECT_FALSE(model.Failed());
    EXPECT_TRUE(ui.messages.empty());
}

// While Tick is told a login dialog is open, it stays Running and keeps the engine, even though
// the engine has already stopped. The next tick without the dialog ends the run.
TEST_F(ThreadDownload, TheEndWaitsForAnOpenLoginDialog)
{
    InstallAll();
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    auto model = Make();
    model.Start();
    ASSERT_TRUE(Eventually([&] { return model.Engine()->GetStatus() != Vorn::PatchManager::kRunning; }));
    EXPECT_EQ(model.Tick(true), Result::Running);
    EXPECT_NE(model.Engine(), nullptr);
    EXPECT_EQ(model.Tick(false), Result::Ended);
}

// The first run installs everything. Then one file is overwritten with the same size but other
// bytes: a cached run misses it, and a full check finds and restores it.
TEST_F(ThreadDownload, AFullCheckDeletesTheCacheAndFindsChangedFiles)
{
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    {
        auto first = Make();
        Run(first);
    }
    // Same size, other bytes: only reading the file finds it.
    const auto& changed = tree.Files()[7];
    std::ofstream(game + changed.name, std::ios::binary | std::ios::trunc) << std::string(changed.size, 'x');
    {
        auto cached = Make(false);
        Run(cached);
        EXPECT_EQ(tree.Differences(game), std::vector<std::string>{changed.name});
    }
    auto full = Make(true);
    Run(full);
    EXPECT_TRUE(tree.Differences(game).empty());
}

// Every .pat is removed from the server, and a complete copy is written to the folder named in the
// registry. The run still succeeds, so the files must come from that folder.
TEST_F(ThreadDownload, FilesComeFromTheOtherInstallationNamedInTheRegistry)
{
    const std::string other = root / "other install/";
    for (const auto& file : tree.Files()) {
        fs::create_directories(fs::path(other + file.name).parent_path());
        std::ofstream(other + file.name, std::ios::binary) << tree.Content(file);
        fs::remove(server + "/" + file.name + ".pat");
    }
    ASSERT_TRUE(platform::registry::WriteString("Software\\ORMA\\ZARNORBIT\\Settings", "InstallPath", other));
    NginxServer nginx(server);
    Serve(nginx.BaseUrl());
    auto model = Make();
    Run(model);

    EXPECT_FALSE(model.Failed());
    EXPECT_TRUE(tree.Differences(game).empty());
}

// Sixteen 1 MiB files keep the check busy, and the list is held back 300 ms so that the first tick
// runs before any worker starts. CloudThreadControl is on, ThreadNum and checkWorkers are 8, and
// the cloud lock is held. Workers 0 to 4 take every file, and 5 to 7 take none.
TEST_F(ThreadDownload, WhileTheCloudPlayerRunsHalfTheWorkersTakeFiles)
{
    // Files that take a while to check, so that every worker would get some.
    const int files = 16;
    const GameTree large(root / "large", {0, std::vector<uint64_t>(files, 1u << 20), 4});
    Install(large);
    // The list arrives late, so the first tick limits the workers before any starts.
    testsupport::FaultServer faults;
    testsupport::FaultServer::Behavior list{200, ReadWholeFile(root / "large/patchlist.txt")};
    list.stallBeforeHeadersMs = 300;
    faults.SetRoute("/" + UpdateEngineSettings::FromConfiguration(false).listName, list);
    Serve(faults.BaseUrl());
    Config().management.Insert("CloudThreadControl", "1");
    Config().management.Insert("ThreadNum", "8");
    platform::InstanceLock cloud(GameLauncher::kCloudLockName);
    ASSERT_TRUE(cloud.Owned());

    UpdateEngineSettings settings = UpdateEngineSettings::FromConfiguration(false);
    settings.checkWorkers = 8;
    ThreadDownloadModel model(settings, [this] { return now; });
    model.Start();
    // The first tick still reports Running, and cloud play is already unavailable.
    EXPECT_EQ(model.Tick(false), Result::Running);
    EXPECT_FALSE(model.CloudPlayAvailable());
    ASSERT_TRUE(Eventually([&] { return model.Engine()->GetStatus() != Vorn::PatchManager::kRunning; }));

    const std::vector<int> taken = model.Engine()->EntriesTakenPerWorker();
    ASSERT_EQ(taken.size(), 8u);
    int byFirstFive = 0;
    for (size_t worker = 0; worker < taken.size(); ++worker) {
        if (worker <= 4)
            byFirstFive += taken[worker];
        else
            EXPECT_EQ(taken[worker], 0) << "worker " << worker;
    }
    EXPECT_EQ(byFirstFive, files);
    EXPECT_EQ(model.Tick(false), Result::Ended);
    EXPECT_FALSE(model.Failed());
}

// Without the lock, CloudPlayAllowed returns true and shows nothing. While the lock is held, it
// returns false and shows one error message with text 611 and caption 129.
TEST_F(ThreadDownload, CloudPlayIsRefusedWhileTheCloudPlayerRuns)
{
    EXPECT_TRUE(ThreadDownloadModel::CloudPlayAllowed());
    EXPECT_TRUE(ui.messages.empty());
    platform::InstanceLock cloud(GameLauncher::kCloudLockName);
    EXPECT_FALSE(ThreadDownloadModel::CloudPlayAllowed());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].textNumber, 611);
    EXPECT_EQ(ui.messages[0].captionNumber, 129);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
}
