#include "SkinPainter.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Below this size a bitmap is a spacer: plain, without caption or frame.
constexpr int kSpacerSide = 8;
// Window-sized backgrounds also carry their label large, as a title.
constexpr QSize kTitledSize(600, 300);
// A panel's caption in a thinner top band would be a smudge by its control.
constexpr int kPanelCaptionBand = 14;
// Button labels smaller than this are hard to read.
constexpr int kReadablePointSize = 8;

struct ButtonLook {
    QColor top;
    QColor bottom;
    QColor border;
    QColor text;
};

ButtonLook LookOf(SkinRole role)
{
    switch (role) {
    case SkinRole::Hover:
        return {QColor(104, 156, 255), QColor(52, 104, 214), QColor(255, 214, 102), Qt::white};
    case SkinRole::Pressed:
        return {QColor(22, 48, 112), QColor(40, 78, 160), QColor(12, 28, 70), QColor(220, 228, 245)};
    case SkinRole::Disabled:
        return {QColor(214, 216, 220), QColor(188, 190, 196), QColor(160, 162, 168), QColor(128, 130, 136)};
    default:
        return {QColor(66, 118, 220), QColor(30, 70, 160), QColor(16, 40, 110), Qt::white};
    }
}

}  // namespace

SkinPainter::SkinPainter(QFont font) : font_(std::move(font)) {}

QImage SkinPainter::Paint(const SkinEntry& entry, const QString& label) const
{
    if (entry.role == SkinRole::Icon)
        return PaintIcon(label, entry.width);
    const bool background = entry.role == SkinRole::Background || entry.role == SkinRole::Panel;
    return background ? PaintBackground(entry, label) : PaintButton(entry, label);
}

QFont SkinPainter::Fitting(const QString& text, const QSize& box, int pointSize, bool bold) const
{
    QFont font = font_;
    font.setBold(bold);
    for (int size = pointSize; size > 5; --size) {
        font.setPointSize(size);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(text) <= box.width() && metrics.height() <= box.height())
            break;
    }
    return font;
}

QImage SkinPainter::PaintBackground(const SkinEntry& entry, const QString& label) const
{
    QImage image(entry.width, entry.height, QImage::Format_RGB32);
    QPainter painter(&image);
    const QRect all = image.rect();

    QLinearGradient fill(0, 0, 0, entry.height);
    fill.setColorAt(0, QColor(246, 249, 255));
    fill.setColorAt(1, QColor(214, 225, 244));
    painter.fillRect(all, fill);
    if (entry.width < kSpacerSide || entry.height < kSpacerSide)
        return image;

    // A darker band along the top, where the window is dragged, carrying the
    // caption; a panel too low for a readable caption has neither.
    const bool panel = entry.role == SkinRole::Panel;
    const int fullBand = std::min(22, entry.height / 4);
    const int band = panel && fullBand < kPanelCaptionBand ? 0 : fullBand;
    QLinearGradient bandFill(0, 0, 0, band);
    bandFill.setColorAt(0, QColor(58, 92, 170));
    bandFill.setColorAt(1, QColor(96, 132, 206));
    painter.fillRect(QRect(0, 0, entry.width, band), bandFill);

    painter.setPen(QColor(40, 66, 130));
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawRect(all.adjusted(1, band, -2, -2));

    if (band > 0) {
        const QString numbered = QString::number(entry.number) + "  " + label;
        const QRect caption(8, 0, entry.width - 16, band);
        painter.setFont(Fitting(numbered, caption.size(), 9, false));
        painter.setPen(Qt::white);
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, numbered);
    }

    // Controls cover a panel's middle; a title there would show between them.
    if (!panel && entry.width >= kTitledSize.width() && entry.height >= kTitledSize.height()) {
        const QRect area(0, entry.height / 3, entry.width, entry.height / 3);
        painter.setFont(Fitting(label, area.adjusted(24, 0, -24, 0).size(), 28, true));
        painter.setPen(QColor(40, 66, 130, 110));
        painter.drawText(area, Qt::AlignCenter, label);
    }
    return image;
}

std::vector<int> SkinPainter::IconSizes(const SkinEntry& icon)
{
    std::vector<int> sizes;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        if (size <= icon.width)
            sizes.push_back(size);
    }
    if (sizes.empty() || sizes.back() != icon.width)
        sizes.push_back(icon.width);
    return sizes;
}

QImage SkinPainter::PaintIcon(const QString& label, int size) const
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // A night-blue tile, as the windows' bands are.
    const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
    QLinearGradient sky(0, tile.top(), 0, tile.bottom());
    sky.setColorAt(0, QColor(52, 92, 182));
    sky.setColorAt(1, QColor(14, 30, 84));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRoundedRect(tile, s * 0.2, s * 0.2);

    // Small sizes keep the sign alone: a ring two pixels wide is noise there.
    const bool small = size < 32;
    const QPointF centre = tile.center();
    const qreal planetRadius = s * (small ? 0.36 : 0.27);
    const auto ring = [&](int startDegrees, int spanDegrees) {
        if (small)
            return;
        painter.save();
        painter.translate(centre);
        painter.rotate(-18);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 204, 96), std::max(1.5, s * 0.05), Qt::SolidLine, Qt::RoundCap));
        const QRectF orbit(-s * 0.43, -s * 0.15, s * 0.86, s * 0.30);
        painter.drawArc(orbit, startDegrees * 16, spanDegrees * 16);
        painter.restore();
    };
    // The ring's far half goes behind the planet, its near half in front.
    ring(0, 180);
    QRadialGradient planet(centre - QPointF(planetRadius * 0.4, planetRadius * 0.4), planetRadius * 1.6);
    planet.setColorAt(0, QColor(236, 244, 255));
    planet.setColorAt(1, QColor(132, 170, 236));
    painter.setBrush(planet);
    painter.drawEllipse(centre, planetRadius, planetRadius);
    ring(180, 180);

    // The sign, scaled as a shape so that it fills the planet at any size.
    QFont font = font_;
    font.setBold(true);
    font.setPointSize(48);
    QPainterPath sign;
    sign.addText(0, 0, font, label);
    if (!sign.isEmpty()) {
        const QRectF bounds = sign.boundingRect();
        const qreal room = planetRadius * 1.1;
        const qreal scale = room / std::max(bounds.width(), bounds.height());
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
        // Thickened, as a thin stroke would fade at the small sizes.
        const QColor ink(22, 44, 112);
        painter.setBrush(ink);
        painter.setPen(QPen(ink, s * 0.035 / scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(sign);
    }
    return image;
}

QImage SkinPainter::PaintButton(const SkinEntry& entry, const QString& label) const
{
    // Pressed faces sink by a pixel, like a pushed key.
    QRect text = QRect(0, 0, entry.width, entry.height).adjusted(4, 2, -4, -2);
    if (entry.role == SkinRole::Pressed)
        text.translate(1, 1);
    // Larger buttons get larger labels.
    const QFont font = Fitting(label, text.size(), std::clamp(entry.height / 4, 11, 24), true);
    const QFontMetrics metrics(font);
    if (!label.isEmpty() && (font.pointSize() < kReadablePointSize || metrics.horizontalAdvance(label) > text.width() ||
                             metrics.height() > text.height()))
        return {};

    QImage image(entry.width, entry.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const ButtonLook look = LookOf(entry.role);
    if (entry.width < kSpacerSide || entry.height < kSpacerSide) {
        painter.fillRect(image.rect(), QColor(246, 249, 255));
        return image;
    }

    const QRectF plate = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    const qreal radius = std::min(6.0, std::min(plate.width(), plate.height()) / 4);
    QPainterPath outline;
    outline.addRoundedRect(plate, radius, radius);
    QLinearGradient fill(0, 0, 0, entry.height);
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    painter.fillPath(outline, fill);
    painter.setPen(QPen(look.border, entry.role == SkinRole::Hover ? 2.0 : 1.0));
    painter.drawPath(outline);

    if (entry.role == SkinRole::Focus) {
        painter.setPen(QPen(Qt::white, 1.0, Qt::DotLine));
        painter.drawRoundedRect(plate.adjusted(3, 3, -3, -3), radius, radius);
    }

    painter.setFont(font);
    painter.setPen(look.text);
    painter.drawText(text, Qt::AlignCenter, label);
    return image;
}
