// The main window's decisions headless: views and controls per edition, the
// first tick, Start, File check and the web-page buttons, with real files,
// locks, a real server and real programs.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

#include "MainDialogFixture.h"
#include "app/RegistryValues.h"
#include "host/Deployment.h"
#include "platform/Environment.h"
#include "platform/InstanceLock.h"
#include "support/RecordingProgram.h"

using testsupport::AwaitRecording;
using testsupport::WriteRecordingProgram;
namespace fs = std::filesystem;

namespace {

// Shared helpers for the main-window tests. Each helper goes through Logic(), so the first call
// builds the logic from whatever flags, hasAvx and management entries the test has arranged by
// then.
class MainDialog : public MainDialogFixture {
public:
    // Gives the local and the server version the same line, so the pre-start check has nothing to
    // update and runs only the always list.
    void UpToDate()
    {
        LocalVersion("1.0\n");
        ServerVersion("1.0\n");
    }
    // Reads the logic's own control state, not a widget, which is what lets these checks run with
    // no window at all.
    bool Visible(MainControl control) { return Logic().Controls().Visible(control); }
    bool Enabled(MainControl control) { return Logic().Controls().Enabled(control); }
};

// The login view's controls: the editions test expects each of them shown in the login view and
// each hidden once the logged-in view is on.
const MainControl kLoginControls[] = {
    MainControl::kAccount, MainControl::kPassword, MainControl::kSaveAccount, MainControl::kLogin,
    MainControl::kRegister, MainControl::kLine, MainControl::kTwitter, MainControl::kClose, MainControl::kPlayerSite,
};

// One edition per case. `set` adjusts the flags, `storeUpdates` adds the store-update management
// entry, `firstView` is the view Initialize should pick, and `fileCheck` is whether File check is
// both shown and enabled.
struct Edition {
    const char* name;
    std::function<void(LaunchFlags&)> set;
    bool storeUpdates;
    int firstView;
    bool fileCheck;
};

// Prints only the name, so a failing parameter is reported by its edition.
std::ostream& operator<<(std::ostream& out, const Edition& edition)
{
    return out << edition.name;
}

// Store appears twice with the same flags: only the IsWin10StoreUpdateEnable entry added for
// StoreWithUpdates turns its File check on. Japanese and bare mode start in the login view, and
// every overseas edition starts logged in.
const Edition kEditions[] = {
    {"Japanese", [](LaunchFlags&) {}, false, MainDialogLogic::kLoginView, true},
    {"JapaneseBareMode", [](LaunchFlags& f) { f.bareMode = true; }, false, MainDialogLogic::kLoginView, false},
    {"Overseas", [](LaunchFlags& f) { f.overseas = true; }, false, MainDialogLogic::kLoggedInView, true},
    {"Steam", [](LaunchFlags& f) { f.overseas = f.steam = true; }, false, MainDialogLogic::kLoggedInView, false},
    {"Epic", [](LaunchFlags& f) { f.overseas = f.epic = true; }, false, MainDialogLogic::kLoggedInView, false},
    {"Store", [](LaunchFlags& f) { f.overseas = f.store = true; }, false, MainDialogLogic::kLoggedInView, false},
    {"StoreWithUpdates", [](LaunchFlags& f) { f.overseas = f.store = true; }, true, MainDialogLogic::kLoggedInView,
     true},
};

class MainDialogEditions : public MainDialog, public ::testing::WithParamInterface<Edition> {};

TEST_P(MainDialogEditions, ShowTheirControlsInBothViews)
{
    const Edition& edition = GetParam();
    // This must run before the first Logic() call, because the logic is built once with the flags
    // as they are at that moment.
    edition.set(flags);
    // The entry goes in before Initialize, which is where the edition's controls are decided.
    if (edition.storeUpdates)
        Config().management.Insert("IsWin10StoreUpdateEnable", "1");
    Logic().Initialize();

    EXPECT_EQ(Logic().View(), edition.firstView);
    EXPECT_FALSE(Visible(MainControl::kVersionHidden));
    EXPECT_FALSE(Visible(MainControl::kProgress));
    EXPECT_EQ(Visible(MainControl::kFileCheck), edition.fileCheck);
    EXPECT_EQ(Enabled(MainControl::kFileCheck), edition.fileCheck);
    // Overseas editions expect the overseas site host with /launcher, and Japanese ones the
    // Japanese host with /vur/01/.
    const std::string page = flags.overseas ? "https://" + CurrentDeployment().overseasLauncherSiteHost + "/launcher"
                                            : "https://" + CurrentDeployment().launcherSiteHost + "/vur/01/";
    // In the login view, Initialize only focuses the account field and shows no page. Switching to
    // the logged-in view is what shows the page, so after this block the last step is the page for
    // every edition.
    if (edition.firstView == MainDialogLogic::kLoginView) {
        EXPECT_EQ(windows.steps, Steps{"focus account"});
        for (const MainControl control : {MainControl::kStart, MainControl::kPlayCloud, MainControl::kHelp,
                                          MainControl::kCloseLoggedIn, MainControl::kPlayerSiteLoggedIn})
            EXPECT_FALSE(Visible(control)) << static_cast<int>(control);
        for (const MainControl control : kLoginControls)
            EXPECT_TRUE(Visible(control)) << static_cast<int>(control);
        Logic().SwitchView(MainDialogLogic::kLoggedInView);
    }
    EXPECT_EQ(windows.steps.back(), "page " + page);

    for (const MainControl control : kLoginControls)
        EXPECT_FALSE(Visible(control)) << static_cast<int>(control);
    for (const MainControl control : {MainControl::kStart, MainControl::kCloseLoggedIn, MainControl::kPlayerSiteLoggedIn})
        EXPECT_TRUE(Visible(control)) << static_cast<int>(control);
    EXPECT_EQ(Visible(MainControl::kFileCheck), edition.fileCheck);
    // Play cloud and Help are Japanese only, so they are shown exactly when the edition is not
    // overseas.
    EXPECT_EQ(Visible(MainControl::kPlayCloud), !flags.overseas);
    EXPECT_EQ(Visible(MainControl::kHelp), !flags.overseas);
    EXPECT_EQ(Logic().View(), MainDialogLogic::kLoggedInView);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, MainDialogEditions, ::testing::ValuesIn(kEditions),
                         CaseName());

TEST_F(MainDialog, ShowsItsVersion)
{
    // A static call, so no logic is built and nothing is arranged first.
    EXPECT_EQ(MainDialogLogic::VersionText(), "Version 07.00.06");
}

TEST_F(MainDialog, OnlyTheJapaneseLoggedInViewWritesTheLoginSettings)
{
    // The overseas round runs first and the Japanese one last, so the file read after the loop is
    // the one the Japanese switch wrote.
    const std::string file = dataDirectory + "user_cloud.zarn";
    for (const bool overseas : {true, false}) {
        SCOPED_TRACE(overseas);
        dir.WriteFile("documents/ORMA/ZARNORBIT/user_cloud.zarn", "Ini = { Login = { Account = \"kept\" } }\n");
        // Dropping the logic makes Logic() build a new one with this round's flags; otherwise the
        // first round's logic would be reused.
        logic.reset();
        flags.overseas = overseas;
        Logic().Initialize();
        // Removing the file after Initialize means its presence afterwards can only come from
        // SwitchView.
        fs::remove(file);
        Logic().SwitchView(MainDialogLogic::kLoggedInView);
        EXPECT_EQ(fs::exists(file), !overseas);
    }
    // The written settings must keep the account read from the documents settings file.
    EXPECT_NE(testsupport::ReadWholeFile(file).find("\"kept\""), std::string::npos);
}

TEST_F(MainDialog, FirstTickChecksOnceAndThePollTimerRunsOnlyWhileAnOpenIdLoginWaits)
{
    UpToDate();
    Logic().Initialize();
    // Clearing here leaves only the steps of the first tick to compare.
    windows.steps.clear();
    Logic().OnTimer(MainDialogLogic::kPollTimer);
    // The first tick brings the window forward, runs the pre-start check (with equal versions that
    // is the always list followed by a front), and brings the window forward once more.
    EXPECT_EQ(windows.steps, (Steps{"front", "list patchlist_always.txt", "front", "front"}));
    EXPECT_TRUE(Logic().FirstTickDone());
    // RecordingWindows starts with the timer running, as the window does, so this shows that the
    // tick stopped it.
    EXPECT_FALSE(windows.pollTimerRunning) << "with nothing to poll, an idle window's timer stops";

    // A LINE login starts the timer; it runs while the login waits, and the
    // next tick reads the browser's answer and presses the login button.
    Logic().Form().LoginWithProvider(OpenIDManager::kLine, {});
    EXPECT_TRUE(windows.pollTimerRunning);
    windows.steps.clear();
    Logic().OnTimer(MainDialogLogic::kPollTimer);
    EXPECT_TRUE(windows.pollTimerRunning) << "still waiting for the hand-over";
    // A separate OpenIDManager writes the browser's callback as the second process would: result 0
    // with the token.
    OpenIDManager(/* the second launcher process */).WriteCallback("cis-oidc://cb?result=0&authToken=tok");
    Logic().OnTimer(MainDialogLogic::kPollTimer);
    // The tick that finds the callback records only a posted click on control 1141. Per the
    // comment above, this is the login button.
    EXPECT_EQ(windows.steps, Steps{"click 1141"});
    EXPECT_TRUE(openId->TokenReady());

    // Once the start has used the token, nothing waits and the timer stops.
    openId->ConsumeToken();
    Logic().OnTimer(MainDialogLogic::kPollTimer);
    EXPECT_FALSE(windows.pollTimerRunning);
}

TEST_F(MainDialog, MaintenanceWarnsOnTheFirstTickAndOnEveryStart)
{
    UpToDate();
    Config().management.Insert("IsInMaintenance", "1");
    Logic().Initialize();
    // Two ticks, but only one warning, because the check runs only on the first tick.
    Logic().OnTimer(MainDialogLogic::kPollTimer);
    Logic().OnTimer(MainDialogLogic::kPollTimer);
    EXPECT_EQ(Shown(), std::vector<int>{210});
    Logic().Start();
    Logic().Start();
    // Each Start warns again: one warning from the tick plus one for each of the two presses makes
    // three.
    EXPECT_EQ(Shown(), (std::vector<int>{210, 210, 210}));
    EXPECT_EQ(ui.kinds[0], testui::RecordingUi::Kind::Warning);

    // With the switch set, maintenance no longer refuses, and the start goes on until the window
    // closes.
    Config().switches.ignoreMaintenance = 1;
    ui.Clear();
    Logic().Start();
    EXPECT_EQ(Shown(), std::vector<int>{});
    EXPECT_EQ(windows.steps.back(), "close");
}

// One start per case. `shown` lists the message numbers expected, and `closed` is whether the
// window ended with a close, which happens only when the game was launched.
struct StartCase {
    const char* name;
    std::function<void(MainDialog&)> arrange;
    std::vector<int> shown;
    bool closed;
};

std::ostream& operator<<(std::ostream& out, const StartCase& start)
{
    return out << start.name;
}

// Locks the fixture holds until the test ends, so the logic finds those instance names already
// taken.
class MainDialogStart : public MainDialog, public ::testing::WithParamInterface<StartCase> {
public:
    std::optional<platform::InstanceLock> cloud;
    std::optional<platform::InstanceLock> game;
};

// When both locks are held, only 611 is shown, so the cloud client check comes first and stops the
// start. Refused adds the maintenance entry, so the check refuses with 210.
const StartCase kStarts[] = {
    {"Starts", [](auto&) {}, {}, true},
    {"CloudClientRuns", [](auto& f) { static_cast<MainDialogStart&>(f).cloud.emplace("ZOZEZUZA"); }, {611}, false},
    {"GameRuns", [](auto& f) { static_cast<MainDialogStart&>(f).game.emplace("zarn"); }, {125}, false},
    {"BothRun",
     [](auto& f) {
         static_cast<MainDialogStart&>(f).cloud.emplace("ZOZEZUZA");
         static_cast<MainDialogStart&>(f).game.emplace("zarn");
     },
     {611}, false},
    {"NoAvx", [](auto& f) { f.hasAvx = false; }, {138}, false},
    {"Refused", [](auto&) { Config().management.Insert("IsInMaintenance", "1"); }, {210}, false},
};

TEST_P(MainDialogStart, StartsTheGameOnlyWhenAllows)
{
    const StartCase& start = GetParam();
    UpToDate();
    // The program records how it was started into zarn.exe.record, which the test reads back after
    // a successful start.
    WriteRecordingProgram(launcherDirectory + "zarn.exe");
    // The user and the session token make up the token@user argument the game receives.
    Login().userId = "user";
    Login().sessionToken = "token";
    // Arrange runs before the logic exists, so a changed hasAvx or a new lock is what the logic is
    // built with and then sees.
    start.arrange(*this);
    Logic().Initialize();
    windows.steps.clear();

    Logic().Start();
    EXPECT_EQ(Shown(), start.shown);
    // Every message except the maintenance warning must carry caption 129.
    for (const Message& message : ui.messages) {
        if (message.textNumber != 210) {
            EXPECT_EQ(message.captionNumber, 129);
        }
    }
    EXPECT_EQ(!windows.steps.empty() && windows.steps.back() == "close", start.closed);
    if (start.closed) {
        // The program starts as a separate process, so the test waits for its record instead of
        // reading it at once.
        const auto recording = AwaitRecording(launcherDirectory + "zarn.exe.record");
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->arguments, (std::vector<std::string>{"-reboot", "-sgtoken", "token@user", "-optimize"}));
        // The recorded directory has no trailing slash, while launcherDirectory ends with one.
        EXPECT_EQ(recording->directory + "/", launcherDirectory);
    }
}

INSTANTIATE_TEST_SUITE_P(MainDialog, MainDialogStart, ::testing::ValuesIn(kStarts),
                         CaseName());

// The window stays alive while the game starts; Start pressed again then,
// by the player or by the OpenID manager's click, starts nothing more.
TEST_F(MainDialog, APressDuringAStartIsNotASecondStart)
{
    UpToDate();
    WriteRecordingProgram(launcherDirectory + "zarn.exe");
    Logic().Initialize();
    windows.steps.clear();
    // `onWait` runs once, inside the first wait of the start, pressing Start and the hidden start
    // while that start is still under way.
    windows.onWait = [this] {
        Logic().Start();
        Logic().HiddenStart();
    };

    Logic().Start();
    // A single list, front and close: neither press made while the start waited added a second
    // round of steps.
    EXPECT_EQ(windows.steps, (Steps{"list patchlist_always.txt", "front", "close"}));
    EXPECT_TRUE(AwaitRecording(launcherDirectory + "zarn.exe.record"));
}

TEST_F(MainDialog, ARefusedStartUsesUpTheOpenIdToken)
{
    // The update window answers cancelled, so the start is refused after the token is already
    // waiting.
    ServerVersion("1.0");  // no local version: an update is needed, and it is cancelled
    windows.updateResult.cancelled = true;
    Logic().Initialize();
    Logic().Form().LoginWithProvider(OpenIDManager::kTwitter, {});
    OpenIDManager().WriteCallback("cis-oidc://cb?result=0&authToken=tok");
    // Polling directly makes the token ready without going through the window's timer.
    openId->Poll();
    ASSERT_TRUE(openId->TokenReady());

    // Even though the start is refused, the token must be used up and the login kind reset, so a
    // later start cannot reuse them.
    Logic().HiddenStart();
    EXPECT_FALSE(openId->TokenReady());
    EXPECT_EQ(openId->Kind(), OpenIDManager::kNone);
}

// One file check per case: the steps expected, the messages shown, and whether the data download
// setting was set.
struct FileCheckCase {
    const char* name;
    std::function<void(MainDialog&)> arrange;
    Steps steps;
    std::vector<int> shown;
    bool chunkSet;
};

std::ostream& operator<<(std::ostream& out, const FileCheckCase& check)
{
    return out << check.name;
}

class MainDialogFileCheck : public MainDialog, public ::testing::WithParamInterface<FileCheckCase> {};

// Clean ends with 120. Cancelled gets only the cancel acknowledgement and Failed gets nothing.
// Maintenance refuses with 210 before any window opens. Steam and bare mode do nothing at all. The
// setting is touched only when the window opened.
const FileCheckCase kFileChecks[] = {
    {"Clean", [](auto&) {}, {"file check window"}, {120}, true},
    {"Cancelled", [](auto& f) { f.windows.updateResult = {true, false}; }, {"file check window", "cancel ack"}, {},
     true},
    {"Failed", [](auto& f) { f.windows.updateResult = {false, true}; }, {"file check window"}, {}, true},
    {"Maintenance", [](auto&) { Config().management.Insert("IsInMaintenance", "1"); }, {}, {210}, false},
    {"Steam", [](auto& f) { f.flags.overseas = f.flags.steam = true; }, {}, {}, false},
    {"BareMode", [](auto& f) { f.flags.bareMode = true; }, {}, {}, false},
};

TEST_P(MainDialogFileCheck, ChecksEveryFileWhereTheEditionAllows)
{
    const FileCheckCase& check = GetParam();
    // The versions differ and the recording window changes no file, so the comparison after the
    // window is always kDifferent.
    LocalVersion("0.9");
    ServerVersion("1.0");
    check.arrange(*this);
    Logic().Initialize();
    windows.steps.clear();

    Logic().FileCheck();
    EXPECT_EQ(windows.steps, check.steps);
    EXPECT_EQ(Shown(), check.shown);
    EXPECT_EQ(ChunkSet(), check.chunkSet);
    // The comparison after the window leaves its result for the next start.
    EXPECT_EQ(Logic().CheckResult(), check.steps.empty() ? VersionComparison::kFailed : VersionComparison::kDifferent);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, MainDialogFileCheck, ::testing::ValuesIn(kFileChecks),
                         CaseName());

TEST_F(MainDialog, FileCheckSetsAMissingDataDownloadAndKeepsAGivenOne)
{
    ServerVersion("1.0");
    Logic().Initialize();
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given);
        if (given)
            Settings().WriteInt(SettingKeys::kDataDownload, 1);
        else
            Settings().ScriptContext()->Find(SettingKeys::kDataDownload.path)->SetNil();
        int seen = -1;
        // This runs inside the file check window, so it sees the setting as it is when the window
        // opens.
        windows.onUpdate = [&] {
            if (Settings().HasKey(SettingKeys::kDataDownload.path))
                seen = Settings().ReadInt(SettingKeys::kDataDownload);
        };
        Logic().FileCheck();
        // A missing setting is set to 0 before the window opens, and a given 1 is kept as it is.
        EXPECT_EQ(seen, given ? 1 : 0);
    }
}

TEST_F(MainDialog, PageButtonsOpenTheBrowserAndPlayCloudKeepsToOneClient)
{
    // A recording program named xdg-open, in a directory placed first on PATH, is what runs when a
    // page button opens the browser. It records the address it was given.
    const std::string opener = dir / "bin/xdg-open";
    fs::create_directories(dir / "bin");
    // If PATH is unset, a default search path is used after the new directory.
    environment.Set("PATH", dir / "bin:" + platform::EnvironmentValue("PATH").value_or("/usr/bin:/bin"));
    const std::string site = "https://" + CurrentDeployment().japanesePlayerSiteHost;
    const std::pair<std::function<void()>, std::string> buttons[] = {
        {[&] { Logic().Help(); }, site + "/players/manual/setup/pc/#pccloud"},
        {[&] { Logic().OpenPlayerSite(); }, site + "/"},
        {[&] { Logic().OpenRegistration(); }, site + "/ref/zarc001/"},
    };
    for (const auto& [press, url] : buttons) {
        // Removing the last record makes the wait below see only this press's record.
        fs::remove(opener + ".record");
        WriteRecordingProgram(opener);
        press();
        const auto recording = AwaitRecording(opener + ".record");
        ASSERT_TRUE(recording);
        EXPECT_EQ(recording->arguments, std::vector<std::string>{url});
    }

    // While this lock is held, Play cloud starts no second client and shows 611 instead.
    const platform::InstanceLock cloud("ZOZEZUZA");
    Logic().PlayCloud();
    EXPECT_EQ(Shown(), std::vector<int>{611});
}

}  // namespace
