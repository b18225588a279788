#pragma once

#include "host/LauncherUi.h"

// Messages whose caption and text come from the text table by number.
Message TableMessage(int captionNumber, int textNumber, MessageIcon icon);
// A system box with caption 129 ("エラー") and the error icon.
Message ErrorBoxMessage(int textNumber);
// The skinned warning dialog's text; it has no caption.
Message WarningMessage(int textNumber);
