#pragma once

#include "host/LauncherUi.h"

// The launcher's messages as windows: system-style message boxes (top-most,
// modal to the whole program) for ShowMessage and AskYesNo, the skinned
// warning dialog for ShowWarning (style 0) and AskWarningYesNo (style 1).
// Calls from other threads wait while the window thread shows the message.
class QtLauncherUi final : public LauncherUi {
public:
    void ShowMessage(const Message& message) override;
    bool AskYesNo(const Message& message) override;
    void ShowWarning(const Message& message) override;
    bool AskWarningYesNo(const Message& message) override;
};
