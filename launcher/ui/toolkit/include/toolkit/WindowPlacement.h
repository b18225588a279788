#pragma once

#include <QPoint>

class QWidget;

// Raises the window of `widget` above the others and gives it the input
// focus, also when another program has the foreground.
void BringToFront(QWidget* widget);

// Moves a control to `point` of its parent, keeping its size.
void MoveTo(QWidget* widget, const QPoint& point);
