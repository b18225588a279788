#pragma once

#include "toolkit/SkinButton.h"
#include "toolkit/SkinnedDialog.h"

// The base of the update and list download windows: a skinned dialog moved
// by its top 22 pixels that the player cannot dismiss from the keyboard or
// with the system's close; the run decides when it ends.
class UpdateDialog : public SkinnedDialog {
    Q_OBJECT

public:
    static constexpr int kDragBandHeight = 22;

protected:
    UpdateDialog(int templateNumber, int background, QWidget* parent);

    // The rectangle from (left, top) to (right, bottom), the end excluded.
    static QRect Between(int left, int top, int right, int bottom);
    // Names the button by its control number, gives it its bitmaps (0: none)
    // and puts it at `at`.
    static void PlaceButton(SkinButton& button, const char* control, QPoint at, int normal, int hover,
                            int pressed, int focus = 0, int disabled = 0);

    // The count left-aligned in `countArea` and the remaining time
    // right-aligned in `remainingArea`. The areas overlap, and a long
    // remaining time (the overseas one) would run into the count: the count
    // stops short of where the remaining time begins, giving up its padding
    // first and then its end, cut with an ellipsis.
    void DrawCountAndRemaining(QPainter& painter, const QRect& countArea, const QRect& remainingArea,
                               const QString& count, const QString& remaining) const;

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
