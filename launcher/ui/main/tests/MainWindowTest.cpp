// The main window on the offscreen platform, with real key presses and
// clicks, a real authentication service, a real patch server and a real
// program standing in for the game.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QTest>

#include "LauncherEnvironment.h"
#include "gui/ModalDriver.h"
#include "host/Deployment.h"
#include "mainwindow/MainWindow.h"
#include "support/AuthService.h"
#include "support/RecordingProgram.h"
#include "support/TestCertificateAuthority.h"
#include "toolkit/SkinBitmap.h"
#include "webview/LauncherWebView.h"

using testsupport::AwaitRecording;

namespace {

// Lets the window's timers and queued calls run until `condition` holds; a
// long deadline only keeps a broken window from hanging the suite.
bool Until(const std::function<bool()>& condition)
{
    // Polls every 10 ms; qWait processes events while it waits, which is what lets the window's
    // timers and queued calls run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QTest::qWait(10);
    }
    return true;
}

class MainWindowTest : public LauncherEnvironment {
public:
    void SetUp() override
    {
        LauncherEnvironment::SetUp();
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        // The deployment is shared global state; it is saved here and restored in TearDown so no
        // test's hosts carry into the next.
        savedDeployment = CurrentDeployment();
        CurrentDeployment().authHost = "127.0.0.1:" + std::to_string(service.Port());
        // The launcher page stays blank: nothing leaves the machine.
        CurrentDeployment().launcherSiteHost = "127.0.0.1:1";
        CurrentDeployment().overseasLauncherSiteHost = "127.0.0.1:1";
        // Equal local and server versions, so the first tick finds nothing to update unless a test
        // changes one of them.
        LocalVersion("1.0\n");
        ServerVersion("1.0\n");
    }

    void TearDown() override
    {
        dialog.reset();
        CurrentDeployment() = savedDeployment;
    }

    // Shows the window and lets its first tick run its checks.
    MainWindow& Show(MainDialogOpeners openers)
    {
        // The clock lambda returns the fixture's now, so a test moves time forward by adding to
        // it.
        dialog = std::make_unique<MainWindow>(
            MainDialogParts{flags, *launcher, *openId, credentials, hasAvx, [this] { return now; }}, std::move(openers));
        dialog->show();
        // Waits both for the first tick and for any modal it opened to be gone.
        EXPECT_TRUE(Until([&] { return dialog->Logic().FirstTickDone() && NothingOver(); }));
        return *dialog;
    }

    // Windows that only count how often they were opened.
    MainDialogOpeners Counting()
    {
        MainDialogOpeners openers;
        openers.updateWindow = [this](QWidget*, bool) {
            ++windowsOpened;
            return MainDialogWindows::UpdateResult{};
        };
        openers.listWindow = [this](QWidget*, const std::string&) {
            ++windowsOpened;
            // A finished, uncancelled list run with error kind 0.
            return MainDialogWindows::ListResult{true, false, 0};
        };
        return openers;
    }

    // No window runs over the main window.
    bool NothingOver() const { return QApplication::activeModalWidget() == dialog.get(); }

    QAbstractButton* Button(MainControl control) { return qobject_cast<QAbstractButton*>(dialog->Control(control)); }
    static void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    testsupport::TestCertificateAuthority authority;
    testsupport::AuthService service{authority.ServerCertificateFile(), authority.ServerKeyFile()};
    Deployment savedDeployment;
    std::unique_ptr<MainWindow> dialog;
    int windowsOpened = 0;
};

TEST_F(MainWindowTest, WearsTheLaunchersIcon)
{
    Show(Counting());
    ASSERT_FALSE(dialog->windowIcon().isNull());
    EXPECT_EQ(dialog->windowIcon().pixmap(32).toImage(), SkinIcon(128).pixmap(32).toImage());
}

// The 1 ms poll timer has work only until the first tick and while an OpenID
// login waits for its hand-over; an idle window wakes for nothing.
TEST_F(MainWindowTest, AnIdleWindowSchedulesNoPeriodicWork)
{
    Show(Counting());
    auto* poll = dialog->findChild<QTimer*>("pollTimer");
    auto* update = dialog->findChild<QTimer*>("updateTimer");
    ASSERT_NE(poll, nullptr);
    ASSERT_NE(update, nullptr);
    // The poll timer may still be running right after the first tick, so the test waits for it to
    // stop instead of checking at once.
    EXPECT_TRUE(Until([&] { return !poll->isActive(); }));
    EXPECT_FALSE(update->isActive());
}

TEST_F(MainWindowTest, MaintenanceWarnsOnTheFirstTickAndOnEveryStart)
{
    flags.overseas = true;
    Config().management.Insert("IsInMaintenance", "1");
    Show(Counting());
    // Overseas with maintenance flagged: one message on the first tick, then the same message
    // again for each Start click, while no update or list window opens.
    EXPECT_EQ(Shown(), std::vector<int>{210});

    ASSERT_TRUE(Button(MainControl::kStart)->isVisible());
    Click(Button(MainControl::kStart));
    Click(Button(MainControl::kStart));
    EXPECT_EQ(Shown(), (std::vector<int>{210, 210, 210}));
    EXPECT_EQ(windowsOpened, 0);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(MainWindowTest, FirstTickWithAnOutdatedGameUpdatesThenChecksTheAlwaysListThenShowsTheLogin)
{
    ServerVersion("1.1\n");
    std::vector<std::string> opened;
    MainDialogOpeners openers;
    openers.updateWindow = [&](QWidget*, bool fullCheck) {
        opened.push_back(fullCheck ? "file check" : "update");
        return MainDialogWindows::UpdateResult{};
    };
    openers.listWindow = [&](QWidget*, const std::string& list) {
        opened.push_back(list);
        return MainDialogWindows::ListResult{true, false, 0};
    };
    MainWindow& window = Show(std::move(openers));
    // An outdated local version makes the first tick open the plain update, not a full check, and
    // then the always-list, in that order.
    EXPECT_EQ(opened, (std::vector<std::string>{"update", "patchlist_always.txt"}));
    EXPECT_EQ(ui.TextNumbers(), std::vector<int>{119});  // the download finished
    EXPECT_EQ(window.Logic().View(), 0);
    EXPECT_TRUE(window.AccountField()->isVisible());
    EXPECT_EQ(LocalVersionFile(), "1.1\n");
}

TEST_F(MainWindowTest, EnterLogsInOnlyInALaterSecondAndTheAnswerOpensTheLoggedInView)
{
    service.SetLoginAnswer("player", {200, R"({"result":0,"userId":"u1","token":"t1","otpRequired":false})"});
    MainWindow& window = Show(Counting());
    QLineEdit* account = window.AccountField();
    QLineEdit* password = window.PasswordField();
    // The limits set when the fields were created: 32 characters, and a masked password.
    EXPECT_EQ(account->maxLength(), 32);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    QTest::keyClicks(account, "player");
    QTest::keyClick(account, Qt::Key_Return);
    // Enter in the account field moves focus to the password field instead of logging in.
    EXPECT_TRUE(password->hasFocus());
    QTest::keyClicks(password, "pw");
    QTest::keyClick(password, Qt::Key_Return);
    // With the injected clock unchanged, Enter in the password field sends nothing: after 200 ms
    // the service has no request and the login view remains.
    QTest::qWait(200);
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_EQ(window.Logic().View(), MainDialogLogic::kLoginView);

    // Moving the injected clock on by two seconds lets the next Enter send the login.
    now += 2;
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return window.Logic().View() == MainDialogLogic::kLoggedInView; }));
    EXPECT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(Login().userId, "u1");
    EXPECT_EQ(Login().sessionToken, "t1");
    EXPECT_FALSE(account->isVisible());
    EXPECT_TRUE(Button(MainControl::kStart)->isVisible());
    EXPECT_TRUE(Button(MainControl::kPlayCloud)->isVisible());
    ASSERT_NE(window.WebView(), nullptr);
    EXPECT_TRUE(window.WebView()->isVisible());
    EXPECT_EQ(window.WebView()->geometry(), QRect(434, 48, 824, 652));
    // The page address is built from the unreachable site host set in SetUp.
    EXPECT_EQ(window.WebView()->HomePage(), "https://127.0.0.1:1/vur/01/");
    // The connecting window closed itself once the answer was there.
    EXPECT_TRUE(Until([&] { return NothingOver(); }));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainWindowTest, ASecondFactorGoesThroughTheOneTimePasswordDialogToTheDebugServer)
{
    service.SetLoginAnswer("player", {200, R"({"result":0,"userId":"u1","token":"t1","otpRequired":true})"});
    service.SetOtpAnswer("u1", {200, R"({"result":0})"});
    // A debug settings file sends authentication to the test service while the deployment's auth
    // host points at an unreachable port, so any request the service sees came through the debug
    // URL.
    dir.WriteFile("documents/ORMA/ZARNORBIT/user_cloud.debug.zarn",
                  "Debug = { Settings = { AuthURL = \"" + service.BaseUrl() + "\" } }\n");
    CurrentDeployment().authHost = "127.0.0.1:1";
    MainDialogOpeners openers = Counting();
    // Only the one-time-password opener is the real one; update and list windows stay counting.
    openers.otpDialog = MainDialogOpeners::Standard().otpDialog;
    MainWindow& window = Show(std::move(openers));

    // Connecting windows come and go; the one-time-password window gets the code.
    guitest::ModalDriver driver;
    // Three handlers are queued, one for each modal expected. Only a modal that has the named code
    // field gets 123456 typed in and its named button clicked.
    for (int shown = 0; shown < 3; ++shown) {
        driver.Then([](QWidget* modal) {
            if (auto* code = modal->findChild<QLineEdit*>("1034")) {
                QTest::keyClicks(code, "123456");
                modal->findChild<QAbstractButton*>("1030")->click();
            }
        });
    }
    window.AccountField()->setText("player");
    window.PasswordField()->setText("pw");
    Click(Button(MainControl::kLogin));
    ASSERT_TRUE(Until([&] { return window.Logic().View() == MainDialogLogic::kLoggedInView; }));
    const auto requests = service.Requests();
    // One login request and one one-time-password request, the second carrying the typed code.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/auth/v1/otpAuth");
    EXPECT_NE(requests[1].body.find("\"123456\""), std::string::npos) << requests[1].body;
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MainWindowTest, StartRunsTheGameWithTheLoginAndCloses)
{
    dir.WriteFile("www/patch/patchlist_always.txt", "");
    // A recording program stands in for the game executable and writes its arguments and working
    // directory to a .record file beside it.
    testsupport::WriteRecordingProgram(launcherDirectory + "zarn.exe");
    Login().userId = "u1";
    Login().sessionToken = "t1";
    MainWindow& window = Show(MainDialogOpeners::Standard());
    // Switches straight to the logged-in view with a preset login, without going through the
    // service.
    window.Logic().SwitchView(MainDialogLogic::kLoggedInView);

    Click(Button(MainControl::kStart));
    ASSERT_TRUE(Until([&] { return !window.isVisible(); }));
    EXPECT_EQ(window.result(), 0);
    const auto recording = AwaitRecording(launcherDirectory + "zarn.exe.record");
    ASSERT_TRUE(recording);
    // The token argument joins the session token and the user id with @, giving t1@u1.
    EXPECT_EQ(recording->arguments, (std::vector<std::string>{"-reboot", "-sgtoken", "t1@u1", "-optimize"}));
    // The game runs with the launcher directory as its working directory.
    EXPECT_EQ(recording->directory + "/", launcherDirectory);
    EXPECT_TRUE(ui.messages.empty());
    // The always-checked list ran on the first tick and again for Start.
    EXPECT_EQ(server->RequestCount("/patch/patchlist_always.txt"), 2u);
}

}  // namespace
