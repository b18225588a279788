#pragma once

#include "toolkit/SkinButton.h"
#include "toolkit/SkinnedDialog.h"

// The choice of the OpenID provider, run modally by the main window. Each
// button ends it: with 1 for LINE, 2 for Twitter, 0 for going back (also
// what Escape gives).
class OpenIdProviderDialog : public SkinnedDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 384;
    static constexpr int kBackground = 408;
    static constexpr int kDragBandHeight = 22;

    explicit OpenIdProviderDialog(QWidget* parent = nullptr);

private:
    SkinButton line_;
    SkinButton twitter_;
    SkinButton back_;
};
