#pragma once

#include "host/LauncherUi.h"

// Messages of the main window, with their texts from Texts().

// A system box with caption 129 ("エラー") and the error icon.
Message ErrorBoxMessage(int textNumber);
// The skinned warning dialog's text.
Message WarningMessage(int textNumber);

// Shows warning 210 and answers true while the servers are in maintenance
// ("IsInMaintenance" 1), unless the override IgnoreMaintenance is set.
bool RefusedForMaintenance();
