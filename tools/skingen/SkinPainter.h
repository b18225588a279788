#pragma once

#include <QFont>
#include <QImage>

#include <vector>

#include "SkinList.h"

// Paints one skin bitmap: backgrounds as a calm gradient with a frame and a
// small caption (panels, which controls cover, with no title and no caption
// too thin to read), buttons as rounded plates whose normal, hover, pressed,
// focus and disabled faces are told apart at a glance.
class SkinPainter {
public:
    explicit SkinPainter(QFont font);

    // `entry` with `label`, its Japanese or its English one (an icon at its
    // largest size); a null image when a button's label does not fit the
    // button at a readable size.
    QImage Paint(const SkinEntry& entry, const QString& label) const;

    // The sizes an icon is painted at: the ones window systems ask for, up to
    // the icon's own size.
    static std::vector<int> IconSizes(const SkinEntry& icon);
    // An icon at `size` x `size`: the game's mark, a planet in its orbit,
    // carrying `label` as its sign.
    QImage PaintIcon(const QString& label, int size) const;

private:
    QImage PaintBackground(const SkinEntry& entry, const QString& label) const;
    QImage PaintButton(const SkinEntry& entry, const QString& label) const;
    // The largest size of the font, at most `pointSize`, whose `text` fits `box`.
    QFont Fitting(const QString& text, const QSize& box, int pointSize, bool bold) const;

    QFont font_;
};
