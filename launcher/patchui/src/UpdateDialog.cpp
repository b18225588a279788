#include "patchui/UpdateDialog.h"

#include <QCloseEvent>

#include "SwallowedKeys.h"

UpdateDialog::UpdateDialog(int templateNumber, int background, QWidget* parent)
    : SkinnedDialog(templateNumber, parent)
{
    Skin().SetBackground(background);
    Skin().SetDragBandHeight(kDragBandHeight);
}

QRect UpdateDialog::Between(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void UpdateDialog::PlaceButton(CBitmapButtonEx& button, const char* control, QPoint at, int normal, int hover,
                               int pressed, int focus, int disabled)
{
    button.setObjectName(control);
    button.SetBitmaps(normal, hover, pressed, focus, disabled);
    button.move(at);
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
