#pragma once

#include <memory>

#include "LauncherEnvironment.h"
#include "RecordingWindows.h"
#include "uilogic/MainDialogLogic.h"

// The main window's logic in the launcher's environment, with its windows
// recorded. The logic is made on first use, so a test can arrange the
// edition and the management table first.
class MainDialogFixture : public LauncherEnvironment {
public:
    void TearDown() override { logic.reset(); }

    MainDialogLogic& Logic()
    {
        if (!logic) {
            logic = std::make_unique<MainDialogLogic>(
                MainDialogParts{flags, *launcher, *openId, credentials, hasAvx, [this] { return now; }}, windows,
                windows, windows);
        }
        return *logic;
    }

    RecordingWindows windows;
    std::unique_ptr<MainDialogLogic> logic;
};
