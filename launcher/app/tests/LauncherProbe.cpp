// The launcher's start-up as a real process, with windows that write what
// they show to standard output. The main window waits for an OpenID login
// and ends once its continue button was clicked; with ZARN_PROBE_FATAL set it
// meets a fatal system error instead.

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/LauncherApp.h"
#include "host/LauncherUi.h"
#include "host/NumberedError.h"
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
    void ShowMessage(const Message& message) override { Say("message " + std::to_string(message.textNumber)); }
    bool AskYesNo(const Message& message) override
    {
        ShowMessage(message);
        return false;
    }
    void ShowWarning(const Message& message) override { ShowMessage(message); }
    bool AskWarningYesNo(const Message& message) override { return AskYesNo(message); }
};

class WaitingWindows final : public StartupWindows {
public:
    void ShowSplash() override {}
    void HideSplash() override {}
    void ProcessPendingEvents() override {}
    ListDownloadOutcome RunLauncherListDownload() override { return ListDownloadOutcome::NothingToInstall; }
    void RunMainDialog() override
    {
        if (platform::EnvironmentValue("ZARN_PROBE_FATAL"))
            FatalSystemError("LauncherProbe/RunMainDialog");
        OpenIDManager& openId = LauncherApp::Current()->OpenId();
        bool clicked = false;
        openId.Start(OpenIDManager::kLine, [&] { clicked = true; });
        Say("main");
        while (!clicked) {
            openId.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Say("continue " + openId.Token());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    platform::SetProcessArguments(argc, argv);
    PrintingUi ui;
    SetUi(&ui);
    WaitingWindows windows;
    {
        LauncherApp app(windows);
        app.InitInstance(platform::ProcessCommandLine());
    }
    SetUi(nullptr);
    return 0;
}
