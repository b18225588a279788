#pragma once

#include "toolkit/CBitmapButtonEx.h"
#include "toolkit/SkinnedDialog.h"

// The choice of the OpenID provider, run modally by the main window. Each
// button ends it: with 1 for LINE, 2 for Twitter, 0 for going back (also
// what Escape gives).
class zarnDlgOpenIDSelect : public SkinnedDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 384;
    static constexpr int kBackground = 408;
    static constexpr int kDragBandHeight = 22;

    explicit zarnDlgOpenIDSelect(QWidget* parent = nullptr);

private:
    CBitmapButtonEx line_;
    CBitmapButtonEx twitter_;
    CBitmapButtonEx back_;
};
