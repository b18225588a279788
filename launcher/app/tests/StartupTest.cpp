// The start-up sequence headless: real files, a real nginx for the servers,
// the platform's real locks, registry and desktop entries in private
// folders, and windows that only record what they were asked to show.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "app/Configuration.h"
#include "app/LauncherApp.h"
#include "host/Deployment.h"
#include "host/TextTable.h"
#include "platform/Error.h"
#include "platform/InstanceLock.h"
#include "platform/Registry.h"
#include "script/DirectoryContext.h"
#include "script/Node.h"
#include "support/NginxServer.h"
#include "support/RecordingProgram.h"
#include "testui/RecordingUi.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::NginxServer;
using testsupport::ReadWholeFile;
using testui::RecordingUi;
using testsupport::ScopedEnvironment;
using testsupport::TemporaryDirectory;
using testsupport::AwaitRecording;
using testsupport::WriteRecordingProgram;
namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

namespace {

// Records each window call in order in steps; RunLauncherListDownload returns whatever outcome the
// test sets, and screenWidth 0 is the width FirstStartSizesTheGameWindowForThePrimaryScreen treats
// as an unmeasured screen.
class RecordingWindows final : public StartupWindows {
public:
    void ShowSplash() override { steps.push_back("splash"); }
    void HideSplash() override { steps.push_back("hide splash"); }
    void ProcessPendingEvents() override {}
    ListDownloadOutcome RunLauncherListDownload() override
    {
        steps.push_back("launcher list");
        return listOutcome;
    }
    void RunMainDialog() override { steps.push_back("main"); }
    int PrimaryScreenWidth() const override { return screenWidth; }

    Steps steps;
    int screenWidth = 0;
    ListDownloadOutcome listOutcome = ListDownloadOutcome::NothingToInstall;
};

// The same settings key the registry functions use, so tests can read the marks start-up writes
// there.
const char* const kSettingsKey = "Software\\ORMA\\ZARNORBIT\\Settings";

class Startup : public ::testing::Test {
public:
    TemporaryDirectory dir;
    ScopedEnvironment environment;
    RecordingUi ui;
    RecordingWindows windows;
    // These paths are built from dir, which is declared first and so already exists when these
    // initializers run.
    std::string launcher = dir / "game/";
    std::string documents = dir / "documents";
    // The server is created in SetUp only after the served folder and the management file exist.
    std::unique_ptr<NginxServer> server;

    void SetUp() override
    {
        // Runtime, config and data folders point into the test folder, so the instance lock, the
        // registry store and the desktop entries stay private to the test.
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            fs::create_directories(dir / name);
            environment.Set(name, dir / name);
        }
        fs::create_directories(launcher);
        fs::create_directories(documents + "/ORMA");  // the settings make only the last folder
        fs::create_directories(dir / "www/patch");
        // Each program writes its arguments to a ".record" file beside it, which AwaitRecording
        // reads back.
        for (const char* program : {"vc_redist_x64.exe", "vc_redist_x86.exe", "zarnupdater.exe"})
            WriteRecordingProgram(launcher + program);
        ServeManagement("; nothing to steer\n");
        server = std::make_unique<NginxServer>(dir / "www");
        // The override is written only once the server has started, because it needs the server's
        // address, and it points the patch server at nginx.
        Override("PatchServerHostName=" + server->Url("patch/") + "\n");
        ServeLauncherList("");
        // Config() and Texts() are shared objects, so they are reset to keep one test's state out
        // of the next.
        Config() = Configuration();
        Texts() = TextTable();
    }

    // Override replaces the whole file, so a caller that adds lines must repeat
    // PatchServerHostName, as the "maintenance ignored" road does.
    void Override(const std::string& lines) { dir.WriteFile("game/zarnlauncher_config.txt", lines); }
    // Management files keep the patch server where the override put it.
    void ServeManagement(const std::string& lines) { dir.WriteFile("www/patch/management_beta.txt", lines); }
    void ServeLauncherList(const std::string& content) { dir.WriteFile("www/patch/launcherlist.txt", content); }

    // Runs start-up to its end, then the application's own clean-up.
    void Run(const std::string& commandLine)
    {
        // The app lives only inside Run, so its destructor, the clean-up the tests check, has run
        // by the time Run returns.
        LauncherApp app(windows, {launcher, documents, launcher + "zarnlauncher"});
        app.InitInstance(commandLine);
        // The flags are copied out before the app is destroyed.
        flags = app.Flags();
    }

    // Counts requests from the whole test, including earlier runs.
    bool ManagementFetched() const { return server->RequestCount("/patch/management_beta.txt") > 0; }
    bool LauncherListFetched() const { return server->RequestCount("/patch/launcherlist.txt") > 0; }

    LaunchFlags flags;
    // A lock the test takes before Run and keeps past it; while it is set, ShowWhatTheRoadLeadsTo
    // skips the check that no lock remains.
    std::unique_ptr<platform::InstanceLock> heldLock;
};

TEST_F(Startup, PlainStartShowsTheMainWindowAndCleansUpAfterIt)
{
    Run("");
    // The splash is hidden before the main window opens, and with an empty launcher list no list
    // download window appears.
    EXPECT_EQ(windows.steps, (Steps{"splash", "hide splash", "main"}));
    EXPECT_TRUE(ui.All().empty());
    EXPECT_TRUE(ManagementFetched());
    EXPECT_TRUE(LauncherListFetched());
    EXPECT_TRUE(fs::exists(documents + "/ORMA/ZARNORBIT/management_beta.txt"));
    EXPECT_TRUE(fs::exists(documents + "/ORMA/ZARNORBIT/user.zarn"));
    // The installers ran once, and never again.
    EXPECT_TRUE(AwaitRecording(launcher + "vc_redist_x64.exe" + ".record"));
    // The x86 installer is started with /install /quiet /norestart.
    EXPECT_EQ(AwaitRecording(launcher + "vc_redist_x86.exe" + ".record")->arguments,
              (std::vector<std::string>{"/install", "/quiet", "/norestart"}));
    // The InstallVCRedist mark set to 1 is what keeps the installers from running on the second
    // start.
    EXPECT_EQ(platform::registry::ReadDword(kSettingsKey, "InstallVCRedist"), 1u);
    // What start-up registered is gone once the application object is.
    EXPECT_FALSE(platform::registry::ReadDword(LauncherApp::kBrowserEmulationKey, "zarnlauncher.exe"));
    EXPECT_FALSE(fs::exists(dir / "XDG_DATA_HOME/applications/orma-zarn-oidc.desktop"));
    EXPECT_FALSE(platform::InstanceLock::Exists("zarnlauncher"));

    // With the record removed, the missing file after the second run shows that no installer ran
    // again.
    fs::remove(launcher + "vc_redist_x64.exe.record");
    Run("");
    EXPECT_FALSE(fs::exists(launcher + "vc_redist_x64.exe.record"));
}

// Checks the three registrations from inside RunMainDialog, while the app still exists, which Run
// alone cannot do because it destroys the app first.
TEST_F(Startup, RegistrationsHoldWhileTheMainWindowRuns)
{
    class Checking final : public StartupWindows {
    public:
        explicit Checking(const TemporaryDirectory& d) : dir(d) {}
        void ShowSplash() override {}
        void HideSplash() override {}
        void ProcessPendingEvents() override {}
        ListDownloadOutcome RunLauncherListDownload() override { return ListDownloadOutcome::NothingToInstall; }
        void RunMainDialog() override
        {
            emulation = platform::registry::ReadDword(LauncherApp::kBrowserEmulationKey, "zarnlauncher.exe");
            protocol = fs::exists(dir / "XDG_DATA_HOME/applications/orma-zarn-oidc.desktop");
            locked = platform::InstanceLock::Exists("zarnlauncher");
        }
        const TemporaryDirectory& dir;
        std::optional<uint32_t> emulation;
        bool protocol = false;
        bool locked = false;
    } checking(dir);
    LauncherApp app(checking, {launcher, documents, launcher + "zarnlauncher"});
    app.InitInstance("");
    // The browser emulation value written for the launcher is 11000.
    EXPECT_EQ(checking.emulation, 11000u);
    EXPECT_TRUE(checking.protocol);
    EXPECT_TRUE(checking.locked);
}

// One start-up road: what the test arranges, and what the player sees.
struct Road {
    // Used as the printed and generated test name once its spaces are replaced.
    const char* name;
    // Runs on the fixture before Run, or is left empty when nothing needs arranging.
    std::function<void(Startup&)> arrange;
    const char* commandLine;
    Steps steps;
    // The text numbers the player is shown, in order, as RecordingUi reports them.
    std::vector<int> texts;
    bool managementFetched;
    bool launcherListFetched;
};

// Lets gtest print a failing road by its name.
std::ostream& operator<<(std::ostream& out, const Road& road)
{
    return out << road.name;
}

class StartupRoads : public Startup, public ::testing::WithParamInterface<Road> {};

// kMain reaches the main window, kStopped stops after the splash is hidden, and kNone never shows
// a window at all.
const Steps kMain{"splash", "hide splash", "main"};
const Steps kStopped{"splash", "hide splash"};
const Steps kNone{};

TEST_P(StartupRoads, ShowWhatTheRoadLeadsTo)
{
    const Road& road = GetParam();
    if (road.arrange)
        road.arrange(*this);
    Run(road.commandLine);
    EXPECT_EQ(windows.steps, road.steps);
    EXPECT_EQ(ui.TextNumbers(), road.texts);
    bool managementFetched = false;
    // Only requests for the management file that carry a query string count here.
    for (const auto& entry : server->AccessLog())
        managementFetched |= entry.uri.starts_with("/patch/management_beta.txt?");
    EXPECT_EQ(managementFetched, road.managementFetched);
    EXPECT_EQ(LauncherListFetched(), road.launcherListFetched);
    // Unless the test holds a lock itself, start-up must release the instance lock by the end of
    // the run.
    if (!heldLock) {
        EXPECT_FALSE(platform::InstanceLock::Exists("zarnlauncher"));
    }
}

void HoldLock(Startup& f, const char* name)
{
    f.heldLock = std::make_unique<platform::InstanceLock>(name);
}

// Each road pairs an arrangement and a command line with the expected windows, texts and fetches:
// an expired file stops with 133, a missing management or launcher list file stops with 403, a
// missing updater gives 580, and a held "zarn" or "zarnlauncher" lock gives 125 or 126. "-bm"
// alone skips both fetches, while "-bm -noupdate" still fetches the management file.
INSTANTIATE_TEST_SUITE_P(
    Launcher, StartupRoads,
    ::testing::Values(
        Road{"plain", {}, "", kMain, {}, true, true},
        Road{"expired", [](Startup& f) { f.ServeManagement("IsExpired=1\n"); }, "", kStopped, {133}, true, true},
        Road{"expired but bare", [](Startup& f) { f.ServeManagement("IsExpired=1\n"); }, "-bm", kMain, {}, false, false},
        Road{"bare needs the whole line", {}, "-bm -noupdate", kMain, {}, true, false},
        Road{"management missing", [](Startup& f) { fs::remove(f.dir / "www/patch/management_beta.txt"); }, "",
             kStopped, {403}, true, false},
        Road{"launcher list missing", [](Startup& f) { fs::remove(f.dir / "www/patch/launcherlist.txt"); }, "",
             kStopped, {403}, true, true},
        Road{"launcher list up to date", [](Startup& f) { f.ServeLauncherList("zarnlauncher\t1\tX\n"); }, "",
             {"splash", "launcher list", "hide splash", "main"}, {}, true, true},
        Road{"launcher list failed",
             [](Startup& f) {
                 f.ServeLauncherList("zarnlauncher\t1\tX\n");
                 // A list entry starts the list download, and a Failed outcome ends start-up after
                 // the splash with no main window and no message.
                 f.windows.listOutcome = StartupWindows::ListDownloadOutcome::Failed;
             },
             "", {"splash", "launcher list", "hide splash"}, {}, true, true},
        Road{"updater missing",
             [](Startup& f) {
                 f.ServeLauncherList("zarnlauncher\t1\tX\n");
                 // An Installed outcome with no updater program present stops with text 580.
                 f.windows.listOutcome = StartupWindows::ListDownloadOutcome::Installed;
                 fs::remove(f.launcher + "zarnupdater.exe");
             },
             "", {"splash", "launcher list", "hide splash"}, {580}, true, true},
        Road{"maintenance", [](Startup& f) { f.ServeManagement("IsInMaintenance=1\n"); }, "", kMain, {}, true, false},
        Road{"maintenance ignored",
             [](Startup& f) {
                 f.ServeManagement("IsInMaintenance=1\n");
                 // The override is rewritten whole, so it repeats the patch server before adding
                 // IgnoreMaintenance=1; with that line the launcher list is fetched despite
                 // maintenance.
                 f.Override("PatchServerHostName=" + f.server->Url("patch/") + "\nIgnoreMaintenance=1\n");
             },
             "", kMain, {}, true, true},
        Road{"no update", {}, "-noupdate", kMain, {}, true, false},
        Road{"foreign install", [](Startup& f) { f.dir.WriteFile("game/ZivEvuv.dat", ""); }, "", kNone, {}, false, false},
        Road{"epic", {}, "-epic", kMain, {}, false, false},
        Road{"steam", {}, "-steam", kMain, {}, false, false},
        Road{"store without updates", {}, "-win10", kMain, {}, false, false},
        Road{"store with updates", [](Startup& f) { f.ServeManagement("IsWin10StoreUpdateEnable=1\n"); }, "-win10",
             kMain, {}, true, true},
        Road{"game running", [](Startup& f) { HoldLock(f, "zarn"); }, "", kNone, {125}, false, false},
        Road{"launcher running", [](Startup& f) { HoldLock(f, "zarnlauncher"); }, "", kNone, {126}, false, false},
        Road{"callback alone", {}, "-cbauth", kNone, {}, false, false}),
    [](const ::testing::TestParamInfo<Road>& road) {
        // Spaces are replaced with underscores because gtest accepts only letters, digits and
        // underscores in parameter names.
        std::string name = road.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A lock that cannot be taken although nobody holds it is no running
// launcher: the player learns which folder is in the way and why.
TEST_F(Startup, UnusableLockFolderIsNotAnotherLauncher)
{
    // The path where these cases expect the "zarn" lock folder to be created under the runtime
    // folder.
    const std::string folder = dir / "XDG_RUNTIME_DIR/zarn";
    const struct {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"a file in its place", [&] { dir.WriteFile("XDG_RUNTIME_DIR/zarn", ""); }},
        {"open to everyone",
         [&] {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms(0777));
         }},
        {"a link to a private folder",
         [&] {
             fs::create_directory(dir / "elsewhere");
             fs::permissions(dir / "elsewhere", fs::perms(0700));
             fs::create_directory_symlink(dir / "elsewhere", folder);
         }},
        {"another user's",
         [&] {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms(0700));
             // Only root can give a folder away; others test the cases above.
             if (::geteuid() == 0)
                 ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
             else
                 fs::permissions(folder, fs::perms(0755));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all clears the previous case's file, folder or link; a symlink is removed as a
        // link, leaving its target in place.
        fs::remove_all(folder);
        c.prepare();
        // The UI and window records are cleared so each case's checks see only its own run.
        ui.Clear();
        windows.steps.clear();
        Run("");
        EXPECT_TRUE(windows.steps.empty());
        const auto shown = ui.All();
        ASSERT_EQ(shown.size(), 1u);
        const Message& message = shown[0].message;
        EXPECT_EQ(message.textNumber, 652);
        EXPECT_EQ(message.captionNumber, 129);
        // The message gives text 652, the folder on its own line, then the EACCES error text
        // followed by its number in parentheses.
        EXPECT_EQ(message.text, Texts().Text(652) + "\n" + folder + "\n" + platform::ErrorText(EACCES) + " (" +
                                    std::to_string(EACCES) + ")");
    }
}

// The data folder holds the account's settings and the message log: other
// users of the machine may not look inside, also where an older launcher
// left it open.
TEST_F(Startup, DataFolderAndSettingsAreTheUsersAlone)
{
    const std::string data = documents + "/ORMA/ZARNORBIT";
    const auto mode = [](const std::string& path) {
        struct stat info {};
        // A path stat cannot read gives 0xFFFF, which matches neither expected mode, so a missing
        // file fails the check.
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
    };
    const char* const files[] = {"user.zarn", "management_beta.txt", "launcherlist.txt"};
    Run("");
    EXPECT_EQ(mode(data), 0700u);
    for (const char* file : files)
        EXPECT_EQ(mode(data + "/" + file), 0600u) << file;

    // Opening the folder and files up is what the second run must tighten again, to 0700 and 0600.
    fs::permissions(data, fs::perms(0755));
    for (const char* file : files)
        fs::permissions(data + "/" + file, fs::perms(0644));
    Run("");
    EXPECT_EQ(mode(data), 0700u);
    for (const char* file : files)
        EXPECT_EQ(mode(data + "/" + file), 0600u) << file;
}

// A first start sizes the game's window for the primary screen the windows
// report; one nobody can measure gets Full HD.
TEST_F(Startup, FirstStartSizesTheGameWindowForThePrimaryScreen)
{
    // The default settings file asks for 1280x720; the cases show 2560 and 1920 wide screens
    // getting 1920x1080, 1600 keeping 1280x720, and an unmeasured 0 getting 1920x1080.
    dir.WriteFile("game/data/win32/script/user_default.zarn", "Ini = { Windows = { Width = 1280, Height = 720 } }\n");
    const struct {
        int screenWidth;
        const char* size;
    } cases[] = {{2560, "1920x1080"}, {1920, "1920x1080"}, {1600, "1280x720"}, {0, "1920x1080"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenWidth);
        // Removing the saved settings makes each case a first start again.
        fs::remove(documents + "/ORMA/ZARNORBIT/user.zarn");
        windows.screenWidth = c.screenWidth;
        Run("-bm");
        // The saved settings file is read back through the script context to check the width and
        // height it holds.
        const auto saved = Mirev::Script::DirectoryContext::Create();
        ASSERT_EQ(saved->DoFileAbsolute(documents + "/ORMA/ZARNORBIT/user.zarn"), Mirev::Script::kSucceeded);
        EXPECT_EQ(saved->Find("Ini.Windows.Width")->GetString() + "x" + saved->Find("Ini.Windows.Height")->GetString(),
                  c.size);
    }
}

TEST_F(Startup, UpdaterGetsTheEditionSwitches)
{
    // A list with an entry plus an Installed outcome makes start-up run the updater.
    ServeLauncherList("zarnlauncher\t1\tX\n");
    windows.listOutcome = StartupWindows::ListDownloadOutcome::Installed;
    const struct {
        const char* commandLine;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {"-zarn"}},
        {"-nc", {"-zarn", "-nc"}},
        {"-steam -nc -win10", {"-zarn", "-nc", "-steam"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // Steam and store fetch the management file only when it allows updates.
        ServeManagement("IsWin10StoreUpdateEnable=1\nIsSteamUpdateEnable=1\n");
        // The old record is removed so AwaitRecording sees only this run's arguments.
        fs::remove(launcher + "zarnupdater.exe.record");
        windows.steps.clear();
        Run(c.commandLine);
        const auto record = AwaitRecording(launcher + "zarnupdater.exe" + ".record");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->arguments, c.arguments);
    }
    EXPECT_TRUE(ui.All().empty());
}

TEST_F(Startup, CallbackGoesToTheRunningLauncherWithoutAnyWindow)
{
    // With no launcher running, a callback start shows no window and no message.
    Run("-cbauth cis-oidc://cb?result=0&authToken=abc");
    EXPECT_TRUE(windows.steps.empty());
    EXPECT_TRUE(ui.All().empty());
    OpenIDManager running;
    running.Start(OpenIDManager::kLine, [] {});  // clears what was there
    running.BrowserDestroyed();
    // After a running manager has started and its browser has closed, a second callback start
    // delivers the token that Poll then picks up.
    Run("-cbauth cis-oidc://cb?result=0&authToken=abc");
    running.Poll();
    EXPECT_TRUE(running.TokenReady());
    EXPECT_EQ(running.Token(), "abc");
}

TEST_F(Startup, OverseasEditionUsesItsBundleAndDataFolder)
{
    dir.WriteFile("game/edition.txt", "na\n");
    // The bundle holds tab-separated number and text lines, and its escaped "\n" becomes a real
    // newline in the message.
    dir.WriteFile("game/zarnlauncher_na.dll", "133\tThis launcher is too old.\\nPlease reinstall.\n");
    ServeManagement("IsExpired=1\n");
    Run("");
    ASSERT_EQ(ui.All().size(), 1u);
    EXPECT_EQ(ui.All()[0].message.text, "This launcher is too old.\nPlease reinstall.");
    EXPECT_EQ(ui.All()[0].message.caption, "エラー");  // not in the bundle: the launcher's own text
    // The na edition keeps its files in the _NA data folder.
    EXPECT_TRUE(fs::exists(documents + "/ORMA/ZARNORBIT_NA/management_beta.txt"));
}

TEST_F(Startup, DeploymentFileBesideTheLauncherNamesTheServers)
{
    // The current deployment is shared, so it is saved here and restored at the end.
    const Deployment production = CurrentDeployment();
    dir.WriteFile("game/zarn_deployment.txt", "openIdHost=oidc.staging.test:8443\n");
    Run("-bm");
    // The host and port from the file beside the launcher end up in the LINE sign-in address.
    EXPECT_EQ(Config().endpoints.Record().oidcLineUrl, "https://oidc.staging.test:8443/auth/v1/auth?idp=line_id");
    CurrentDeployment() = production;
}

TEST_F(Startup, DataFolderFollowsTheEdition)
{
    const struct {
        const char* edition;
        const char* files;
        const char* commandLine;
        const char* folder;
    } cases[] = {
        {"", "", "", "/ORMA/ZARNORBIT/"},
        {"", "", "-steam", "/ORMA/ZARNORBIT/"},
        {"na", "", "", "/ORMA/ZARNORBIT_NA/"},
        {"na", "steam_api64.dll", "", "/ORMA/ZARNORBIT_NA_STEAM/"},
        {"na", "", "-epic -steam", "/ORMA/ZARNORBIT_NA_STEAM/"},
        {"na", "eos_gaming.dll", "", "/ORMA/ZARNORBIT_NA_EPICGAMES/"},
        {"na", "xgaming.dll", "", "/ORMA/ZARNORBIT_NA/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edition) + " " + c.files + " " + c.commandLine);
        // Marker files from the previous case are removed so only this case's file is present.
        for (const char* marker : {"steam_api64.dll", "eos_gaming.dll", "xgaming.dll"})
            fs::remove(launcher + marker);
        dir.WriteFile("game/edition.txt", c.edition);
        if (*c.files)
            dir.WriteFile(std::string("game/") + c.files, "");
        // The app is kept alive here so that GetDocumentPath can still be read after start-up.
        LauncherApp app(windows, {launcher, documents, launcher + "zarnlauncher"});
        app.InitInstance(c.commandLine);
        EXPECT_EQ(app.GetDocumentPath(), documents + c.folder);
    }
}

TEST_F(Startup, ARegistryThatCannotBeWrittenStopsWithoutLeavingTheProtocolBehind)
{
    // Not even root can make a folder below a file.
    dir.WriteFile("XDG_CONFIG_HOME/ORMA", "a file");
    // With a file where the registry store needs its ORMA folder, no registry value can be
    // written.
    Run("");
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{621});
    EXPECT_EQ(windows.steps, kStopped);
    // Start-up stops with 621 and does not leave the protocol desktop entry behind.
    EXPECT_FALSE(fs::exists(dir / "XDG_DATA_HOME/applications/orma-zarn-oidc.desktop"));
}

TEST_F(Startup, NoRegistryMeansNoStartExceptForPlatformEditions)
{
    // Root can write into the read-only folder, so the test cannot fail the registry that way.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    // The config folder is made read-only so the registry store cannot be written.
    fs::permissions(dir / "XDG_CONFIG_HOME", fs::perms::owner_read | fs::perms::owner_exec);
    Run("");
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{621});
    EXPECT_EQ(windows.steps, kStopped);
    windows.steps.clear();
    // The -epic edition reaches the main window without the registry.
    Run("-epic");
    EXPECT_EQ(windows.steps, kMain);
    // Write permission is restored so the temporary folder can be removed.
    fs::permissions(dir / "XDG_CONFIG_HOME", fs::perms::owner_all);
}

}  // namespace
