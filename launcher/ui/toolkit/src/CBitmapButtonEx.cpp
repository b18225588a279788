/*
 * Draws a button from skin bitmaps picked by its state. SetBitmaps loads the faces and sizes the
 * button to the hover one; enter and leave keep the hover flag, and painting and ShownBitmap both
 * go through ShownFace, so the drawn face and the reported number agree.
 */
#include "toolkit/CBitmapButtonEx.h"

#include <QPainter>

#include "toolkit/SkinBitmap.h"

CBitmapButtonEx::CBitmapButtonEx(QWidget* parent) : QAbstractButton(parent) {}

// Number 0 leaves the face empty yet counts as loaded.
bool CBitmapButtonEx::Load(Face& face, int number)
{
    face.number = number;
    face.pixmap = number == 0 ? QPixmap() : SkinBitmap(number);
    return number == 0 || !face.pixmap.isNull();
}

bool CBitmapButtonEx::SetBitmaps(int normal, int hover, int pressed, int focus, int disabled)
{
    // Each face is loaded even when an earlier one failed, so the button
    // shows what it can.
    bool loaded = Load(hover_, hover) && hover != 0;
    // Hover and pressed must be non-zero for success; normal, focus and disabled may be 0.
    loaded = Load(pressed_, pressed) && pressed != 0 && loaded;
    loaded = Load(normal_, normal) && loaded;
    loaded = Load(focus_, focus) && loaded;
    loaded = Load(disabled_, disabled) && loaded;
    setFixedSize(hover_.pixmap.size());
    update();
    return loaded;
}

const CBitmapButtonEx::Face& CBitmapButtonEx::ShownFace() const
{
    // Precedence runs disabled, pressed, hover, focus, normal.
    if (!isEnabled())
        return disabled_.number != 0 ? disabled_ : normal_;
    if (isDown())
        return pressed_;
    if (hovering_)
        return hover_;
    if (hasFocus() && focus_.number != 0)
        return focus_;
    return normal_;
}

int CBitmapButtonEx::ShownBitmap() const
{
    return ShownFace().number;
}

QSize CBitmapButtonEx::sizeHint() const
{
    return hover_.pixmap.size();
}

void CBitmapButtonEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, ShownFace().pixmap);
}

void CBitmapButtonEx::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CBitmapButtonEx::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
