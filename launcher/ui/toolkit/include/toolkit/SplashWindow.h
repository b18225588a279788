#pragma once

#include "toolkit/SkinnedDialog.h"

// The splash shown while start-up prepares: background 215 (which gives its
// size), the window title of text 101 and icon 128. Modeless; start-up shows it and
// destroys it when the preparation is over.
class SplashWindow : public SkinnedDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 214;
    static constexpr int kBackground = 215;
    static constexpr int kTitleText = 101;
    static constexpr int kIcon = 128;

    explicit SplashWindow(QWidget* parent = nullptr);
};
