/*
 * Base of the update windows. It sets the skin background and drag band, places skin buttons,
 * turns edge coordinates into rectangles, and draws the count and remaining-time pair on one row.
 * It also swallows the dismissing keys and ignores every close request, so subclasses end only
 * through EndDialog.
 */
#include "patchui/UpdateDialog.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFontMetrics>

#include "SwallowedKeys.h"

UpdateDialog::UpdateDialog(int templateNumber, int background, QWidget* parent)
    : SkinnedDialog(templateNumber, parent)
{
    Skin().SetBackground(background);
    Skin().SetDragBandHeight(kDragBandHeight);
}

// QRect from two points includes both corners, hence the minus one. For example, Between(34, 52,
// 200, 70) is 166×18 at (34, 52).
QRect UpdateDialog::Between(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void UpdateDialog::PlaceButton(SkinButton& button, const char* control, QPoint at, int normal, int hover,
                               int pressed, int focus, int disabled)
{
    button.setObjectName(control);
    button.SetBitmaps(normal, hover, pressed, focus, disabled);
    button.move(at);
}

void UpdateDialog::DrawCountAndRemaining(QPainter& painter, const QRect& countArea, const QRect& remainingArea,
                                         const QString& count, const QString& remaining) const
{
    // Room between the two texts, as a space would leave.
    constexpr int kGap = 4;
    const QFontMetrics metrics(LargeFont());
    QRect countShown = countArea;
    // The count is clipped to stop 4 before the remaining text. For example, a remaining area
    // spanning 196..383 with a trimmed text 100 wide gives remainingLeft 284, so the count's right
    // edge is 279.
    if (!remaining.isEmpty()) {
        // Its leading padding ("% 2d") draws nothing.
        const int remainingLeft = std::max(remainingArea.left(),
                                           remainingArea.right() + 1 - metrics.horizontalAdvance(remaining.trimmed()));
        countShown.setRight(std::min(countArea.right(), remainingLeft - kGap - 1));
    }
    // The padding lines figures up in a fixed-width font; short of room, it goes first.
    const QString fitted = metrics.horizontalAdvance(count) <= countShown.width() ? count : count.simplified();
    DrawSkinText(painter, countShown, metrics.elidedText(fitted, Qt::ElideRight, countShown.width()),
                 Qt::AlignLeft | Qt::AlignVCenter);
    DrawSkinText(painter, remainingArea, remaining, Qt::AlignRight | Qt::AlignVCenter);
}

void UpdateDialog::keyPressEvent(QKeyEvent* event)
{
    if (!SwallowedKey(*event))
        SkinnedDialog::keyPressEvent(event);
}

void UpdateDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}
