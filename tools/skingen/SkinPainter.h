#pragma once

#include <QFont>
#include <QImage>

#include "SkinList.h"

// Paints one skin bitmap: backgrounds as a calm gradient with a frame and a
// small caption, buttons as rounded plates whose normal, hover, pressed,
// focus and disabled faces are told apart at a glance.
class SkinPainter {
public:
    explicit SkinPainter(QFont font);

    QImage Paint(const SkinEntry& entry) const;

private:
    QImage PaintBackground(const SkinEntry& entry) const;
    QImage PaintButton(const SkinEntry& entry) const;
    // The largest size of the font, at most `pointSize`, whose `text` fits `box`.
    QFont Fitting(const QString& text, const QSize& box, int pointSize, bool bold) const;

    QFont font_;
};
