/*
 * Draws a push button purely from skin bitmaps. SetBitmaps fills the five faces and fixes the
 * widget to the hover bitmap's size; enter and leave events keep the hover flag that ShownFace
 * consults, and paintEvent and ShownBitmap both ask ShownFace, so the picture and the reported
 * number always match.
 */
#include "toolkit/SkinButton.h"

#include <QPainter>

#include "toolkit/SkinBitmap.h"

SkinButton::SkinButton(QWidget* parent) : QAbstractButton(parent) {}

// A 0 number clears the face and is not a failure.
bool SkinButton::Load(Face& face, int number)
{
    face.number = number;
    face.pixmap = number == 0 ? QPixmap() : SkinBitmap(number);
    return number == 0 || !face.pixmap.isNull();
}

bool SkinButton::SetBitmaps(int normal, int hover, int pressed, int focus, int disabled)
{
    // Each face is loaded even when an earlier one failed, so the button
    // shows what it can.
    bool loaded = Load(hover_, hover) && hover != 0;
    // A zero hover or pressed number makes the result false; e.g. (196, 195, 194) with no focus or
    // disabled bitmap succeeds when all three exist.
    loaded = Load(pressed_, pressed) && pressed != 0 && loaded;
    loaded = Load(normal_, normal) && loaded;
    loaded = Load(focus_, focus) && loaded;
    loaded = Load(disabled_, disabled) && loaded;
    setFixedSize(hover_.pixmap.size());
    update();
    return loaded;
}

const SkinButton::Face& SkinButton::ShownFace() const
{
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

int SkinButton::ShownBitmap() const
{
    return ShownFace().number;
}

QSize SkinButton::sizeHint() const
{
    return hover_.pixmap.size();
}

void SkinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, ShownFace().pixmap);
}

void SkinButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
