#pragma once

#include <QKeyEvent>

// Keys the update windows take without acting on them, so that the player
// cannot dismiss a window from the keyboard: Enter, Escape and Alt+F4.
inline bool SwallowedKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_F4:
        return event.modifiers().testFlag(Qt::AltModifier);
    default:
        return false;
    }
}
