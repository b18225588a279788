// The main window as images in build/screenshots/, to be looked at: both
// views of both editions, the debug login form and an update running inside
// the window.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <QDir>
#include <QTest>

#include "LauncherEnvironment.h"
#include "host/Deployment.h"
#include "mainwindow/MainWindow.h"
#include "support/FaultServer.h"

namespace {

class MainWindowScreenshots : public LauncherEnvironment {
public:
    void SetUp() override
    {
        LauncherEnvironment::SetUp();
        // The deployment is saved here and restored in TearDown. In between, both launcher site
        // hosts point at port 1 of the local address instead of the deployment's hosts.
        savedDeployment = CurrentDeployment();
        CurrentDeployment().launcherSiteHost = "127.0.0.1:1";
        CurrentDeployment().overseasLauncherSiteHost = "127.0.0.1:1";
    }
    void TearDown() override { CurrentDeployment() = savedDeployment; }

    // With no openers given, every window the main window would open opens nothing and answers as
    // closed without a result.
    std::unique_ptr<MainWindow> Window(MainDialogOpeners openers = {})
    {
        return std::make_unique<MainWindow>(
            MainDialogParts{flags, *launcher, *openId, credentials, hasAvx, [this] { return now; }}, std::move(openers));
    }

    static void Save(MainWindow& window, const std::string& name)
    {
        // The directory is created when it is missing, before anything is saved into it.
        const QDir directory(QStringLiteral(SCREENSHOT_DIRECTORY));
        ASSERT_TRUE(directory.mkpath("."));
        // The short wait lets pending events reach the window before it is grabbed.
        QTest::qWait(50);
        const QString path = directory.filePath(QString::fromStdString(name) + ".png");
        EXPECT_TRUE(window.grab().save(path, "PNG")) << path.toStdString();
    }

    Deployment savedDeployment;
};

struct View {
    const char* name;
    std::function<void(MainWindowScreenshots&)> arrange;
    bool loggedIn;
};

std::ostream& operator<<(std::ostream& out, const View& view)
{
    return out << view.name;
}

class MainWindowViews : public MainWindowScreenshots, public ::testing::WithParamInterface<View> {};

// The settings hold a saved account, so the login view is rendered with its fields filled.
void SavedAccount(MainWindowScreenshots& f)
{
    f.dir.WriteFile("documents/ORMA/ZARNORBIT/user_cloud.zarn",
                    "Ini = { Login = { Account = \"player@example.jp\", SaveAccount = true } }\n");
}

void Overseas(MainWindowScreenshots& f)
{
    f.flags.overseas = true;
    // Overseas images also load the overseas text bundle, not just the flag.
    Texts().LoadBundle(ZARN_NA_BUNDLE);
}

// The Japanese logged-in view needs no arrangement, which is why Render checks `arrange` before
// calling it.
const View kViews[] = {
    {"main_login_ja", SavedAccount, false},
    {"main_login_debug_ja",
     [](auto& f) {
         SavedAccount(f);
         f.dir.WriteFile("documents/ORMA/ZARNORBIT/user_cloud.debug.zarn",
                         "Debug = { Settings = { EnableSavePassword = true, EnableCloudServerList = true } }\n");
     },
     false},
    {"main_loggedin_ja", {}, true},
    {"main_loggedin_na", Overseas, true},
    {"main_loggedin_steam", [](auto& f) { Overseas(f); f.flags.steam = true; }, true},
};

TEST_P(MainWindowViews, Render)
{
    const View& view = GetParam();
    if (view.arrange)
        view.arrange(*this);
    auto window = Window();
    if (view.loggedIn)
        window->Logic().SwitchView(MainDialogLogic::kLoggedInView);
    Save(*window, view.name);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowViews, ::testing::ValuesIn(kViews), CaseName());

// The status area while the list of an update inside the window is on its way.
TEST_F(MainWindowScreenshots, UpdateInsideTheWindow)
{
    // The prologue list stalls for a minute before its headers, so it is still on its way when the
    // image is taken.
    testsupport::FaultServer slow;
    slow.SetRoute("/game/patchlist_prologue.txt", {.status = 200, .body = "x", .stallBeforeHeadersMs = 60000});
    Config().management.Insert("PatchURL", slow.Url("game/"));
    Config().management.Insert("MasterURL", slow.Url("game/"));
    LocalVersion("0.9\n");
    ServerVersion(" 1.0 \n");  // still different after the update window
    MainDialogOpeners openers;
    // The update window answers with a default result, and the always list answers with the same
    // {true, false, 0} the recording windows use by default.
    openers.updateWindow = [](QWidget*, bool) { return MainDialogWindows::UpdateResult{}; };
    openers.listWindow = [](QWidget*, const std::string&) { return MainDialogWindows::ListResult{true, false, 0}; };
    {
        // The window lives only in this block, so it is gone before the stalled server is stopped.
        auto window = Window(std::move(openers));
        window->Logic().SwitchView(MainDialogLogic::kLoggedInView);
        // The first tick runs the pre-start check. With the versions still different after the
        // update window, it starts the update inside the window.
        window->Logic().OnTimer(MainDialogLogic::kPollTimer);
        ASSERT_TRUE(window->Logic().Updating());
        // The clock the logic reads is moved forward before the update timer ticks, so the status
        // area is drawn after that tick.
        now += 83;
        window->Logic().OnTimer(MainDialogLogic::kUpdateTimer);
        Save(*window, "main_updating_ja");
    }
    slow.Stop();
}

}  // namespace
