// A launcher as a real process with the real OpenID windows, for the round
// trip through the desktop. Its main window stands in for the player's:
// when ZARN_PROBE_OPENID is "line" or "twitter" it presses that login
// button itself, polls as the main window's timer does, and its continue
// button starts the game. Messages go to standard output.

#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QTimer>

#include "app/LauncherApp.h"
#include "host/LauncherUi.h"
#include "openidwindows/ModalOpenIdBrowser.h"
#include "platform/CommandLine.h"
#include "platform/Environment.h"

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class PrintingUi final : public LauncherUi {
public:
    void ShowMessage(const Message& message) override
    {
        Say("message " + std::to_string(message.errorCode != 0 ? message.errorCode : message.textNumber) + " " +
            message.text);
    }
    bool AskYesNo(const Message& message) override
    {
        ShowMessage(message);
        return false;
    }
    void ShowWarning(const Message& message) override { ShowMessage(message); }
    bool AskWarningYesNo(const Message& message) override { return AskYesNo(message); }
};

int ProviderAsked()
{
    const std::string provider = platform::EnvironmentValue("ZARN_PROBE_OPENID").value_or("");
    if (provider == "line")
        return OpenIDManager::kLine;
    if (provider == "twitter")
        return OpenIDManager::kTwitter;
    return OpenIDManager::kNone;
}

class ProbeWindows final : public StartupWindows {
public:
    void ShowSplash() override {}
    void HideSplash() override {}
    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
    ListDownloadOutcome RunLauncherListDownload() override { return ListDownloadOutcome::NothingToInstall; }
    void RunMainDialog() override
    {
        LauncherApp& app = *LauncherApp::Current();
        OpenIDManager& openId = app.OpenId();
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&openId] { openId.Poll(); });
        poll.start();
        Say("main");
        bool continued = false;
        openId.Start(ProviderAsked(), [&continued] { continued = true; });
        // The window has closed; the main window's next tick reads the result.
        openId.Poll();
        if (continued) {
            Say("continue");
            app.Launcher().StartGame(
                {[] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); },
                 [] { QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection); }});
        }
        Say("done");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    platform::SetProcessArguments(argc, argv);
    QApplication application(argc, argv);
    PrintingUi ui;
    SetUi(&ui);
    {
        ProbeWindows windows;
        LauncherApp app(windows);
        app.OpenId().SetBrowser(std::make_shared<ModalOpenIdBrowser>(app.OpenId()));
        app.InitInstance(platform::ProcessCommandLine());
    }
    SetUi(nullptr);
    return 0;
}
