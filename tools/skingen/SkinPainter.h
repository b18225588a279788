#pragma once

#include <QFont>
#include <QImage>

#include <vector>

#include "SkinList.h"

// Paints one skin bitmap: dialog backgrounds as a calm gradient under a
// header with the dialog's title, a window's title column with the game's
// name, panels as framed sheets and backdrops as plain gradients (controls
// cover them, so they carry no text), artwork as a night scene with the
// game's name, buttons as rounded plates whose normal, hover, pressed, focus
// and disabled faces are told apart at a glance. A bitmap's number is never
// painted.
class SkinPainter {
public:
    // `gameName` is the title the windows and the artwork carry.
    explicit SkinPainter(QFont font, QString gameName = {});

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
    QImage PaintWindow(const SkinEntry& entry, const QString& label) const;
    QImage PaintPanel(const SkinEntry& entry) const;
    QImage PaintBackdrop(const SkinEntry& entry) const;
    QImage PaintArtwork(const SkinEntry& entry) const;
    QImage PaintButton(const SkinEntry& entry, const QString& label) const;
    // The largest size of the font, at most `pointSize`, whose `text` fits
    // `box`, measured on `device` when given (its resolution decides how
    // large a point is), else on the screen's.
    QFont Fitting(const QString& text, const QSize& box, int pointSize, bool bold,
                  const QPaintDevice* device = nullptr) const;

    QFont font_;
    QString gameName_;
};
