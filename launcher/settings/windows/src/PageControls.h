#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

// Shared set-up of the settings pages: their size, font and text colour,
// and controls named by their identifier at fixed places.

// Gives `page` the frame's size, the dialog font and the skin's text colour;
// the page panel of the dialog shows through it.
void PreparePage(QWidget& page, int templateNumber);

// A new control of `page` named `id` (0: unnamed) at `rect`.
class QLabel;

// A wrapping label of `page` named `id` (0: unnamed) at `rect`, showing text
// `textNumber` of the table.
QLabel* PlaceNote(QWidget* page, int id, int textNumber, const QRect& rect);

template <typename Control>
Control* PlaceControl(QWidget* page, int id, const QRect& rect)
{
    auto* control = new Control(page);
    if (id != 0)
        control->setObjectName(QString::number(id));
    control->setGeometry(rect);
    return control;
}
