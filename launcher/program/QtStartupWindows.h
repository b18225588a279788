#pragma once

#include <memory>

#include "app/StartupWindows.h"

class SplashWindow;

// The windows of start-up: the splash, the launcher's self-update and the
// main window.
class QtStartupWindows final : public StartupWindows {
public:
    QtStartupWindows();
    ~QtStartupWindows() override;

    void ShowSplash() override;
    void HideSplash() override;
    void ProcessPendingEvents() override;
    ListDownloadOutcome RunLauncherListDownload() override;
    void RunMainDialog() override;
    int PrimaryScreenWidth() const override;

private:
    std::unique_ptr<SplashWindow> splash_;
};
