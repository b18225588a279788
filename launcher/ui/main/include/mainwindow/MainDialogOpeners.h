#pragma once

#include <functional>
#include <string>

#include "uilogic/MainDialogWindows.h"

class QWidget;

// The windows the main window opens that other libraries make, each run
// modally over `parent`. A missing opener stands for a window the launcher
// does not have yet: nothing opens, and the answer is "closed without
// result".
struct MainDialogOpeners {
    std::function<MainDialogWindows::UpdateResult(QWidget* parent, bool fullCheck)> updateWindow;
    std::function<MainDialogWindows::ListResult(QWidget* parent, const std::string& listName)> listWindow;
    std::function<void(QWidget* parent)> cancelAck;
    // True when the player closed the launcher from the settings dialog.
    std::function<bool(QWidget* parent)> settingsDialog;
    // True when the service at `authBaseUrl` accepted the one-time password
    // of the login session.
    std::function<bool(QWidget* parent, const std::string& authBaseUrl)> otpDialog;
    // The OpenID choice: 1 LINE, 2 Twitter, 0 back.
    std::function<int(QWidget* parent)> openIdSelect;

    // The update window, the list download window and the cancel
    // acknowledgement of the patch windows, and the one-time-password dialog.
    static MainDialogOpeners Standard();
};
