#pragma once

// The windows start-up opens, besides messages (LauncherUi). The Qt windows
// implement it; tests implement it to follow the start-up headless.
class StartupWindows {
public:
    // What the list download window reports when it ends.
    enum class ListDownloadOutcome { NothingToInstall, Failed, Installed };

    virtual ~StartupWindows() = default;

    virtual void ShowSplash() = 0;
    virtual void HideSplash() = 0;
    // Handles every pending window event once, so that new windows paint.
    virtual void ProcessPendingEvents() = 0;
    // The list download window in launcher mode, modal.
    virtual ListDownloadOutcome RunLauncherListDownload() = 0;
    // The main launcher window, modal; returns when it has closed.
    virtual void RunMainDialog() = 0;
    // Width in pixels of the primary screen as the window system names it;
    // 0 when it cannot tell. The settings' defaults are sized from it.
    virtual int PrimaryScreenWidth() const { return 0; }
};
