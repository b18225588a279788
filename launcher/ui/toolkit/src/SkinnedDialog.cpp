/*
 * Frameless, modal base dialog whose skin object paints the background and receives left-button
 * presses, mouse moves and left-button releases before QDialog's own handling. Subclasses draw
 * over the skin through PaintContent, and DrawSkinText gives that text the large font and fixed
 * colour. OnInitDialog runs on the first show, so set-up that needs a visible window waits until
 * then.
 */
#include "toolkit/SkinnedDialog.h"

#include <QMouseEvent>
#include <QPainter>

SkinnedDialog::SkinnedDialog(int templateNumber, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), templateNumber_(templateNumber), skin_(this)
{
    setModal(true);
    setFont(fonts_.Small());
}

QColor SkinnedDialog::TextColor()
{
    return QColor(4, 35, 151);
}

void SkinnedDialog::PaintContent(QPainter&) {}

void SkinnedDialog::DrawSkinText(QPainter& painter, const QRect& rect, const QString& text, int flags) const
{
    painter.setFont(LargeFont());
    painter.setPen(TextColor());
    painter.drawText(rect, flags, text);
}

void SkinnedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag keeps OnInitDialog to the first show only; hiding and showing the dialog again does
    // not repeat it.
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
}

void SkinnedDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The skin is painted before the content, so the subclass's text and drawing sit on top of the
    // background.
    skin_.Paint(painter);
    PaintContent(painter);
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        skin_.OnButtonDown(event->position().toPoint());
    QDialog::mousePressEvent(event);
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* event)
{
    skin_.OnMouseMove(event->position().toPoint());
    QDialog::mouseMoveEvent(event);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        skin_.OnButtonUp();
    QDialog::mouseReleaseEvent(event);
}
