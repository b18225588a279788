/*
 * Helpers that move a widget or bring its top-level window forward, clearing minimisation and
 * asking for activation.
 */
#include "toolkit/WindowPlacement.h"

#include <QWidget>

void BringToFront(QWidget* widget)
{
    QWidget* window = widget->window();
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void MoveTo(QWidget* widget, const QPoint& point)
{
    widget->move(point);
}
