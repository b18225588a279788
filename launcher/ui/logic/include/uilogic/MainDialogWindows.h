#pragma once

#include <string>

// What the main window's logic asks of the window and of the windows it
// opens. The Qt main window implements it; tests record the calls.
class MainDialogWindows {
public:
    // How the update window (update or full file check) ended.
    struct UpdateResult {
        bool cancelled = false;
        bool failed = false;
    };
    // How the list download window ended.
    struct ListResult {
        bool finished = false;
        bool cancelled = false;
        int errorKind = 0;
        // A start may go on only after a clean run.
        bool Clean() const { return finished && !cancelled && errorKind == 0; }
    };

    virtual ~MainDialogWindows() = default;

    // The update window, modal; `fullCheck` for the full file check.
    virtual UpdateResult RunUpdateWindow(bool fullCheck) = 0;
    // The list download window in list mode, modal.
    virtual ListResult RunListWindow(const std::string& listName) = 0;
    // The acknowledgement after a cancelled update, modal.
    virtual void ShowCancelAck() = 0;
    // The settings dialog, modal.
    virtual void RunSettingsDialog() = 0;

    virtual void BringToFront() = 0;
    // The logged-in view's web page: placed, given `url` as its home page,
    // navigated there and shown.
    virtual void ShowLauncherPage(const std::string& url) = 0;
    // Selects the account field's text and gives it the focus.
    virtual void FocusAccount() = 0;
    virtual void RepaintWindow() = 0;
    // The status area of an update inside the window.
    virtual void RepaintStatus() = 0;
    virtual void RedrawButtons() = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    // Timer 10 (1 ms): runs from the window's start until the first tick
    // and while an OpenID login waits for its hand-over; it stops when idle.
    virtual void StartPollTimer() = 0;
    virtual void StopPollTimer() = 0;
    // Timer 3 (1000 ms) of an update inside the window.
    virtual void StartUpdateTimer() = 0;
    virtual void StopUpdateTimer() = 0;
    // While a start waits for its worker: handles the window events,
    // sleeping until there is one.
    virtual void WaitForEvents() = 0;
    // Gives WaitForEvents an event, which waits for it if it comes first.
    // Any thread.
    virtual void WakeEventWait() = 0;
    // Ends the main window; the launcher then ends.
    virtual void CloseDialog() = 0;
};
