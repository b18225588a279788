// The update inside the main window with the real patch engine against a
// real nginx (and a stalling server where a test needs the engine to wait).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "MainDialogFixture.h"
#include "patch/PatchManager.h"
#include "platform/InstanceLock.h"
#include "support/Eventually.h"
#include "support/FaultServer.h"
#include "support/GameTree.h"

using testsupport::Eventually;
using testsupport::FaultServer;
using testsupport::GameTree;
namespace fs = std::filesystem;

namespace {

// Drives InWindowUpdate and the main window's update timer against the fixture's nginx, using the
// fixture's fake clock now.
class InWindowUpdateTest : public MainDialogFixture {
protected:
    // The patch server publishes a small game; without Chunk and a full
    // download the engine asks for the prologue list.
    void PublishGame()
    {
        tree.emplace(dir / "www/game", GameTree::Options{20, {}, 7});
        fs::rename(dir / "www/game/patchlist.txt", dir / "www/game/patchlist_prologue.txt");
        PatchServer(server->Url("game/"));
    }

    // Both keys are overwritten so that each URL the engine reads points at the same place.
    void PatchServer(const std::string& url)
    {
        Config().management.Overwrite("PatchURL", url);
        Config().management.Overwrite("MasterURL", url);
    }

    // Each poll moves the fake clock on by one second before calling Tick. If Eventually gives up,
    // the expectation fails and kRunning comes back.
    InWindowUpdate::Outcome TickToTheEnd(InWindowUpdate& update)
    {
        InWindowUpdate::Outcome outcome = InWindowUpdate::Outcome::kRunning;
        EXPECT_TRUE(Eventually([&] {
            ++now;
            outcome = update.Tick();
            return outcome != InWindowUpdate::Outcome::kRunning;
        }));
        return outcome;
    }

    // The main window's timer 3 until the window stops it.
    void TickWindowToTheEnd()
    {
        // The window records "stop update timer" when it ends the update, which is the only end
        // this loop waits for.
        const auto stopped = [&] {
            return std::find(windows.steps.begin(), windows.steps.end(), "stop update timer") != windows.steps.end();
        };
        ASSERT_TRUE(Eventually([&] {
            ++now;
            Logic().OnTimer(MainDialogLogic::kUpdateTimer);
            return stopped();
        }));
    }

    // The launcher's first tick, after an update window that left the game
    // out of date: the server's version line has blanks around it, which
    // only its side loses.
    void FirstTickLeftOutdated()
    {
        // Trace: local 0.9 and server " 1.0 " differ, so the update window runs and Update copies
        // " 1.0 \n" over the local file. The second comparison then sets " 1.0 " against "1.0",
        // still different, so the update timer starts where a start would have been.
        LocalVersion("0.9\n");
        ServerVersion(" 1.0 \n");
        Logic().Initialize();
        // Cleared so that only the poll timer's own steps are compared.
        windows.steps.clear();
        Logic().OnTimer(MainDialogLogic::kPollTimer);
        ASSERT_EQ(windows.steps,
                  (Steps{"front", "update window", "list patchlist_always.txt", "update timer", "front"}));
        // The one message is the download-finished text that Update shows after the update window.
        ASSERT_EQ(Shown(), std::vector<int>{119});
    }

    // Filled only by PublishGame; tests that point at a missing path never call Differences.
    std::optional<GameTree> tree;
};

// A full run on the published game must leave the launcher folder identical to the tree, at 100
// percent and with no messages.
TEST_F(InWindowUpdateTest, InstallsTheGameAndCountsItsFiles)
{
    PublishGame();
    InWindowUpdate update([this] { return now; });
    update.Start(false);
    EXPECT_TRUE(update.Running());
    EXPECT_EQ(TickToTheEnd(update), InWindowUpdate::Outcome::kSucceeded);

    EXPECT_FALSE(update.Running());
    // An empty difference list means every published file arrived in the launcher folder
    // unchanged.
    EXPECT_TRUE(tree->Differences(launcherDirectory).empty());
    const InWindowUpdate::Status& status = update.CurrentStatus();
    EXPECT_EQ(status.elapsedLabel, "経過時間");
    EXPECT_EQ(status.remainingLabel, "あと");
    EXPECT_EQ(status.progress, 100);
    EXPECT_TRUE(ui.messages.empty());
}

// The stalled route holds the engine in its preparing phase, so the status shows only the clock.
TEST_F(InWindowUpdateTest, ShowsPreparingAndTheTimeSinceTheStartWhileTheListIsOnItsWay)
{
    FaultServer slow;
    // The server waits 60 seconds before sending headers, far longer than the checks below need.
    slow.SetRoute("/patchlist_prologue.txt", {.status = 200, .body = "x", .stallBeforeHeadersMs = 60000});
    PatchServer(slow.BaseUrl());
    {
        InWindowUpdate update([this] { return now; });
        update.Start(false);
        // 3725 seconds is 1 h 2 min 5 s, which shows as "01:02:05" in elapsed.
        now += 3725;
        EXPECT_EQ(update.Tick(), InWindowUpdate::Outcome::kRunning);
        const InWindowUpdate::Status& status = update.CurrentStatus();
        EXPECT_EQ(status.phase, "準備中");
        EXPECT_EQ(status.count, "      0 / 0");
        EXPECT_EQ(status.elapsed, "01:02:05");
        EXPECT_EQ(status.remaining, "");
        EXPECT_EQ(status.progress, 0);
    }
    // Going away stopped the engine while its list was still on its way.
    slow.Stop();
}

// With the list stalled, the elapsed field shows the mapped thread counts and whether the named
// instance lock is held.
TEST_F(InWindowUpdateTest, ThreadDisplayShowsTheWorkersAndTheCloudThrottle)
{
    FaultServer slow;
    slow.SetRoute("/patchlist_prologue.txt", {.status = 200, .body = "x", .stallBeforeHeadersMs = 60000});
    PatchServer(slow.BaseUrl());
    // Raw settings 4, 1 and 3 go through MapThreadSetting, so the expected text follows the
    // machine's processor count.
    for (const auto& [key, value] :
         {std::pair{"ThreadNum", "4"}, {"ParallelThreadNum", "1"}, {"CrcThreadNum", "3"}, {"CloudThreadControl", "1"}})
        Config().management.Insert(key, value);
    // hardware_concurrency may report 0, so at least one processor is assumed.
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    char workers[64];
    std::snprintf(workers, sizeof workers, "t(%d) p(%d) c(%d)", Vorn::PatchManager::MapThreadSetting(4, processors),
                  Vorn::PatchManager::MapThreadSetting(1, processors),
                  Vorn::PatchManager::MapThreadSetting(3, processors));
    {
        InWindowUpdate update([this] { return now; });
        update.Start(true);
        std::optional<platform::InstanceLock> cloud(std::in_place, "ZOZEZUZA");
        update.Tick();
        // While this lock is held the status ends in l(1) and CloudClientRan is true; after reset
        // the next Tick shows l(0).
        EXPECT_EQ(update.CurrentStatus().elapsed, std::string(workers) + " l(1)");
        EXPECT_TRUE(update.CloudClientRan());
        cloud.reset();
        update.Tick();
        EXPECT_EQ(update.CurrentStatus().elapsed, std::string(workers) + " l(0)");
        EXPECT_FALSE(update.CloudClientRan());
    }
    slow.Stop();
}

// A patch URL with nothing behind it makes the engine fail on its first list, and the message
// carries the engine's file name and error detail.
TEST_F(InWindowUpdateTest, AFailedRunShowsError140WithTheEnginesDetail)
{
    PatchServer(server->Url("nothing-here/"));
    InWindowUpdate update([this] { return now; });
    update.Start(false);
    EXPECT_EQ(TickToTheEnd(update), InWindowUpdate::Outcome::kFailed);
    ASSERT_EQ(Shown(), std::vector<int>{140});
    EXPECT_TRUE(ui.messages[0].text.find("\nFilename   :patchlist_prologue.txt\nError      :") != std::string::npos)
        << ui.messages[0].text;
    EXPECT_TRUE(ui.messages[0].text.find("\nWin32Error :0\n[No.140]") != std::string::npos) << ui.messages[0].text;
}

// The first tick leaves the game outdated, so the window keeps updating with Start and File check
// off until its own update ends.
TEST_F(InWindowUpdateTest, TheWindowFinishesTheUpdateAndStartsAgainOnlyAfterIt)
{
    PublishGame();
    FirstTickLeftOutdated();
    EXPECT_TRUE(Logic().Updating());
    EXPECT_TRUE(Logic().Controls().Visible(MainControl::kProgress));
    EXPECT_FALSE(Logic().Controls().Enabled(MainControl::kStart));
    EXPECT_FALSE(Logic().Controls().Enabled(MainControl::kFileCheck));

    // The settings dialog leaves the update as it was.
    Logic().Config();
    EXPECT_EQ(windows.steps.back(), "settings");
    EXPECT_TRUE(Logic().Controls().Visible(MainControl::kProgress));
    EXPECT_FALSE(Logic().Controls().Enabled(MainControl::kStart));

    // The server line loses its blanks before the window finishes, so the comparison at the end
    // matches and the window gives the controls back.
    ServerVersion("1.0\n");
    TickWindowToTheEnd();
    // The second message comes from the window's own finish, after the one shown at the first
    // tick.
    EXPECT_EQ(Shown(), (std::vector<int>{119, 119}));
    EXPECT_FALSE(Logic().Updating());
    EXPECT_FALSE(Logic().Controls().Visible(MainControl::kProgress));
    EXPECT_TRUE(Logic().Controls().Enabled(MainControl::kStart));
    EXPECT_TRUE(Logic().Controls().Enabled(MainControl::kFileCheck));
    // The local version file now holds the server's new line, refetched when the window finished.
    EXPECT_EQ(LocalVersionFile(), "1.0\n");
    EXPECT_TRUE(tree->Differences(launcherDirectory).empty());
    EXPECT_EQ(Logic().UpdateStatus().progress, 100);
}

// The server keeps " 1.0 ", so the refetched local line still differs once trimmed on the server
// side only. The window warns with 201 and goes on updating.
TEST_F(InWindowUpdateTest, AVersionStillDifferentAfterwardsKeepsTheWindowUpdating)
{
    PublishGame();
    FirstTickLeftOutdated();
    TickWindowToTheEnd();
    EXPECT_EQ(Shown(), (std::vector<int>{119, 201}));
    EXPECT_EQ(ui.kinds[1], testui::RecordingUi::Kind::Warning);
    EXPECT_TRUE(Logic().Updating());
    EXPECT_FALSE(Logic().Controls().Enabled(MainControl::kStart));
}

// The engine fails inside the window, so message 140 follows the first tick's 119 and Start is
// enabled again.
TEST_F(InWindowUpdateTest, AFailedUpdateInsideTheWindowGivesStartBack)
{
    PatchServer(server->Url("nothing-here/"));
    FirstTickLeftOutdated();
    TickWindowToTheEnd();
    EXPECT_EQ(Shown(), (std::vector<int>{119, 140}));
    EXPECT_FALSE(Logic().Updating());
    EXPECT_TRUE(Logic().Controls().Enabled(MainControl::kStart));
}

}  // namespace
