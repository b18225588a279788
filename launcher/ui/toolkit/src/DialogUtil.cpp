/*
 * Holds a skinned window's background and drag state; on a press in the band it tries the system
 * move first and otherwise moves the window by hand until release.
 */
#include "toolkit/DialogUtil.h"

#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "toolkit/SkinBitmap.h"

namespace {

bool StartSystemMove(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    return handle && handle->startSystemMove();
}

}  // namespace

DialogUtil::DialogUtil(QWidget* owner) : owner_(owner), systemMove_(StartSystemMove) {}

bool DialogUtil::SetBackground(int number)
{
    background_ = SkinBitmap(number);
    second_ = QPixmap();
    twoPart_ = false;
    if (background_.isNull())
        return false;
    owner_->setFixedSize(background_.size());
    return true;
}

bool DialogUtil::SetTwoPartBackground(int first, int second)
{
    background_ = SkinBitmap(first);
    second_ = SkinBitmap(second);
    twoPart_ = true;
    if (background_.isNull() || second_.isNull())
        return false;
    owner_->setFixedSize(kTwoPartWidth, background_.height());
    return true;
}

void DialogUtil::Paint(QPainter& painter) const
{
    painter.drawPixmap(0, 0, background_);
    if (twoPart_)
        painter.drawPixmap(kSecondPartX, 0, second_);
}

void DialogUtil::OnButtonDown(const QPoint& position)
{
    // The band includes its edge: with height 22, a press at y 22 starts a drag, one at y 23 does
    // not.
    if (dragBandHeight_ <= 0 || position.y() > dragBandHeight_)
        return;
    if (systemMove_ && systemMove_(owner_->window()))
        return;
    dragging_ = true;
    dragStart_ = position;
}

void DialogUtil::OnMouseMove(const QPoint& position)
{
    if (!dragging_)
        return;
    // The window follows the mouse, so the press point stays under it.
    QWidget* window = owner_->window();
    // position is relative to the window, which has moved; e.g. press at (10, 5), move reported at
    // (14, 7) shifts the window by (4, 2), putting (10, 5) back under the mouse.
    window->move(window->pos() + (position - dragStart_));
}

void DialogUtil::OnButtonUp()
{
    dragging_ = false;
}
