// The checks before a start, road by road: real version files on a real
// server, the windows they open scripted.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "MainDialogFixture.h"
#include "uilogic/PreStartCheck.h"

namespace {

using Arrange = std::function<void(MainDialogFixture&)>;

// One path through the pre-start check: how it is arranged, the window steps expected, the
// messages shown, whether the start is allowed, and the check result left behind.
struct Road {
    const char* name;
    Arrange arrange;
    Steps steps;
    std::vector<int> shown;  // numbered error codes, else text numbers
    bool allowed;
    // In the table, 0 goes with each road that ends with the versions equal, 1 with each road that
    // opened the update window and did not end equal, and 2 with each road that compared nothing.
    int checkResult;
};

std::ostream& operator<<(std::ostream& out, const Road& road)
{
    return out << road.name;
}

class PreStartRoads : public MainDialogFixture, public ::testing::WithParamInterface<Road> {};

const char* const kAlways = "list patchlist_always.txt";
const char* const kStoreAlways = "list patchlist_always_win10.txt";

void UpToDate(MainDialogFixture& f)
{
    f.LocalVersion("1.0");
    f.ServerVersion("1.0");
}

void Outdated(MainDialogFixture& f)
{
    // Only the local file has CRLF, and 0.9 against 1.0 differ whatever the line ends.
    f.LocalVersion("0.9\r\n");
    f.ServerVersion("1.0\n");
}

// The key is added first and then `more` runs, so calls can be nested to add two entries, as
// StoreMaintenance does.
Arrange Management(const char* key, const char* value, Arrange more = {})
{
    return [=](MainDialogFixture& f) {
        Config().management.Insert(key, value);
        if (more)
            more(f);
    };
}

const Road kRoads[] = {
    {"UpToDate", [](auto& f) { f.LocalVersion("1.0\r\n"); f.ServerVersion("1.0\n"); },
     {kAlways, "front"}, {}, true, 0},
    {"ServerVersionTrimmed", [](auto& f) { f.LocalVersion("1.0"); f.ServerVersion(" \t1.0 \r\n2.0\n"); },
     {kAlways, "front"}, {}, true, 0},
    {"LauncherFolderVersionWithoutDataFolderOne",
     [](auto& f) { f.dir.WriteFile("game/version.ver", "1.0\n"); f.ServerVersion("1.0\n"); },
     {kAlways, "front"}, {}, true, 0},
    {"Maintenance", Management("IsInMaintenance", "1", Outdated), {}, {210}, false, 2},
    {"MaintenanceIgnored",
     Management("IsInMaintenance", "1",
                [](auto& f) {
                    // The switch lets the road run past maintenance as an up-to-date one.
                    Config().switches.ignoreMaintenance = 1;
                    f.LocalVersion("1.0");
                    f.ServerVersion("1.0");
                }),
     {kAlways, "front"}, {}, true, 0},
    {"UpdatedThenChecked", Outdated, {"update window", kAlways, "front"}, {119}, true, 0},
    {"UpdateCancelled", [](auto& f) { Outdated(f); f.windows.updateResult = {true, false}; },
     {"update window", "cancel ack"}, {}, false, 1},
    {"UpdateFailed", [](auto& f) { Outdated(f); f.windows.updateResult = {false, true}; },
     {"update window"}, {}, false, 1},
    {"VersionGoneAfterUpdate",
     [](auto& f) {
         Outdated(f);
         // The server's version file disappears while the update window is open, so the check that
         // follows it finds no version and refuses with 103.
         f.windows.onUpdate = [&f] { std::filesystem::remove(f.dir / "www/patch/version.ver"); };
     },
     {"update window"}, {103}, false, 1},
    {"ServerVersionMissing", [](auto& f) { f.LocalVersion("1.0"); }, {}, {103, 105}, false, 2},
    // The local line is taken as it is, the server's trimmed: they never match,
    // so the update goes on inside the window.
    {"StillOutdatedAfterUpdate", [](auto& f) { f.LocalVersion("0.9"); f.ServerVersion(" 1.0 \n"); },
     {"update window", kAlways, "in-window update"}, {119}, false, 1},
    {"AlwaysListCancelled", [](auto& f) { UpToDate(f); f.windows.listResult = {true, true, 0}; },
     {kAlways}, {}, false, 0},
    {"AlwaysListError", [](auto& f) { UpToDate(f); f.windows.listResult = {true, false, 11}; },
     {kAlways}, {}, false, 0},
    {"AlwaysListUnfinished", [](auto& f) { UpToDate(f); f.windows.listResult = {false, false, 0}; },
     {kAlways}, {}, false, 0},
    {"Steam", [](auto& f) { f.flags.steam = true; Outdated(f); }, {}, {}, true, 2},
    {"Epic", [](auto& f) { f.flags.epic = true; Outdated(f); }, {}, {}, true, 2},
    {"BareMode", [](auto& f) { f.flags.bareMode = true; Outdated(f); }, {}, {}, true, 2},
    {"StoreWithoutUpdates", [](auto& f) { f.flags.store = true; Outdated(f); }, {}, {}, true, 2},
    {"SteamWithStoreUpdates",
     Management("IsWin10StoreUpdateEnable", "1", [](auto& f) { f.flags.steam = f.flags.store = true; Outdated(f); }),
     {}, {}, true, 2},
    {"StoreUpToDate",
     Management("IsWin10StoreUpdateEnable", "1", [](auto& f) { f.flags.store = true; UpToDate(f); }),
     {kStoreAlways, "front"}, {}, true, 0},
    // The store's list runs first, and nothing updates inside the window.
    {"StoreStillOutdatedAfterUpdate",
     Management("IsWin10StoreUpdateEnable", "1",
                [](auto& f) {
                    // With store updates the store's list runs before the version check. The
                    // trimmed " 1.0 " still differs from 0.9, yet the start is allowed after 119.
                    f.flags.store = true;
                    f.LocalVersion("0.9");
                    f.ServerVersion(" 1.0 ");
                }),
     {kStoreAlways, "update window", "front"}, {119}, true, 1},
    {"StoreListFailsBeforeTheVersion",
     Management("IsWin10StoreUpdateEnable", "1",
                [](auto& f) {
                    f.flags.store = true;
                    // No version files are written: the failed store list ends the road before any
                    // version is read.
                    f.windows.listResult = {true, true, 0};
                }),
     {kStoreAlways}, {}, false, 2},
    {"StoreMaintenance",
     Management("IsWin10StoreUpdateEnable", "1",
                Management("IsInMaintenance", "1", [](auto& f) { f.flags.store = true; })),
     {}, {210}, false, 2},
};

TEST_P(PreStartRoads, LeadWhereTheyShould)
{
    const Road& road = GetParam();
    road.arrange(*this);
    // The in-window update callback only records a step, which the StillOutdatedAfterUpdate road
    // expects at the end.
    PreStartCheck check(flags, windows, [this] { windows.steps.push_back("in-window update"); });

    EXPECT_EQ(check.Run(), road.allowed);
    EXPECT_EQ(windows.steps, road.steps);
    EXPECT_EQ(Shown(), road.shown);
    EXPECT_EQ(check.CheckResult(), road.checkResult);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, PreStartRoads, ::testing::ValuesIn(kRoads),
                         CaseName());

class PreStartCheckFiles : public MainDialogFixture {};

TEST_F(PreStartCheckFiles, AnUpdateInstallsTheServersVersionFile)
{
    LocalVersion("0.9\n");
    ServerVersion("1.0\nsecond line\n");
    PreStartCheck check(flags, windows, [] {});
    ASSERT_TRUE(check.Run());
    // The whole server file, second line included, is installed both as the local version file and
    // as _version.ver in the data directory.
    EXPECT_EQ(LocalVersionFile(), "1.0\nsecond line\n");
    EXPECT_EQ(testsupport::ReadWholeFile(dataDirectory + "_version.ver"), "1.0\nsecond line\n");
}

TEST_F(PreStartCheckFiles, EditionsWithoutUpdatesNeverAskTheServer)
{
    flags.steam = true;
    PreStartCheck check(flags, windows, [] {});
    EXPECT_TRUE(check.Run());
    // Zero requests shows that Steam skips the version lookup altogether instead of ignoring its
    // answer.
    EXPECT_EQ(server->RequestCount("/patch/version.ver"), 0u);
}

}  // namespace
