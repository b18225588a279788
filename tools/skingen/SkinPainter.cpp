/*
 * Paints skin bitmaps as QImages from a SkinEntry and its label. Paint sends each role to its own
 * painter; the font and game name given at construction feed Fitting, which steps a point size
 * down until text fits a box. Backgrounds, windows and backdrops share the FillBody gradient and
 * the DrawOutline frame, and entries with a side under kSpacerSide get only their base fill.
 * PaintButton gives a null image when its label cannot be set readably, and IconSizes gives the
 * standard sizes up to an icon's own.
 */
#include "SkinPainter.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Below this size a bitmap is a spacer: plain, without caption or frame.
constexpr int kSpacerSide = 8;
// Button labels smaller than this are hard to read.
constexpr int kReadablePointSize = 8;

// The gradient ends, border colour and label colour of one button face.
struct ButtonLook {
    QColor top;
    QColor bottom;
    QColor border;
    QColor text;
};

// Only Hover, Pressed and Disabled have looks of their own; every other role, Normal and Focus
// included, gets the default blue.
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

SkinPainter::SkinPainter(QFont font, QString gameName) : font_(std::move(font)), gameName_(std::move(gameName)) {}

// Normal, Hover, Pressed, Focus and Disabled all fall to PaintButton; an icon is painted once, at
// its entry's width.
QImage SkinPainter::Paint(const SkinEntry& entry, const QString& label) const
{
    switch (entry.role) {
    case SkinRole::Background:
        return PaintBackground(entry, label);
    case SkinRole::Window:
        return PaintWindow(entry, label);
    case SkinRole::Panel:
        return PaintPanel(entry);
    case SkinRole::Backdrop:
        return PaintBackdrop(entry);
    case SkinRole::Artwork:
        return PaintArtwork(entry);
    case SkinRole::Icon:
        return PaintIcon(label, entry.width);
    default:
        return PaintButton(entry, label);
    }
}

// Tries pointSize, then each smaller size down to 6, and keeps the first at which the text's width
// and line height fit the box. If none fits, the 6-point font is returned even though it
// overflows. Metrics follow the device's resolution when one is given; for example a title that is
// too wide at 10 and 9 points but fits at 8 gets 8.
QFont SkinPainter::Fitting(const QString& text, const QSize& box, int pointSize, bool bold,
                           const QPaintDevice* device) const
{
    QFont font = font_;
    font.setBold(bold);
    for (int size = pointSize; size > 5; --size) {
        font.setPointSize(size);
        const QFontMetrics metrics = device != nullptr ? QFontMetrics(font, device) : QFontMetrics(font);
        if (metrics.horizontalAdvance(text) <= box.width() && metrics.height() <= box.height())
            break;
    }
    return font;
}

namespace {

// The light body every window shares, shading from top to bottom only.
void FillBody(QPainter& painter, const QRect& area)
{
    // The gradient runs along y only, so every column shades alike.
    QLinearGradient fill(0, area.top(), 0, area.bottom());
    fill.setColorAt(0, QColor(246, 249, 255));
    fill.setColorAt(1, QColor(214, 225, 244));
    painter.fillRect(area, fill);
}

// A dark outline with a light line inside it, below `top`.
void DrawOutline(QPainter& painter, const QRect& all, int top)
{
    painter.setPen(QColor(40, 66, 130));
    // With a one-pixel pen, drawRect covers one pixel more than the rectangle to the right and
    // bottom, so shrinking by one keeps the outline on the image's last row and column.
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(255, 255, 255, 160));
    // The inner line begins at `top`, at least 1, so it runs under a header: with top 22 it starts
    // at row 22.
    painter.drawRect(all.adjusted(1, std::max(1, top), -2, -2));
}

// Stars at the same places in every build.
void DrawStars(QPainter& painter, const QRectF& sky, int count, quint32 seed)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // A linear congruential step on the caller's seed; the upper 24 bits over 2^24 give a value in
    // [0, 1), and a fixed seed gives the same stars each time.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < count; ++i) {
        const QPointF at(sky.left() + next() * sky.width(), sky.top() + next() * sky.height());
        // Radii run from 0.5 to just under 1.6 and alpha from 70 to 239.
        const double radius = 0.5 + next() * 1.1;
        painter.setBrush(QColor(255, 255, 255, 70 + int(next() * 170)));
        painter.drawEllipse(at, radius, radius);
    }
    painter.restore();
}

}  // namespace

QImage SkinPainter::PaintBackground(const SkinEntry& entry, const QString& label) const
{
    // An opaque image, as the body gradient covers every pixel.
    QImage image(entry.width, entry.height, QImage::Format_RGB32);
    QPainter painter(&image);
    const QRect all = image.rect();
    FillBody(painter, all);
    // A spacer gets only the body, with no header or outline.
    if (entry.width < kSpacerSide || entry.height < kSpacerSide)
        return image;

    // The header, where the window is dragged: the window's title on a dark
    // band, behind a small gold mark.
    const int band = std::min(22, entry.height / 4);
    // The band is at most 22 high and a quarter of the height below that: an 80-pixel-high
    // background gets a 20-pixel band.
    QLinearGradient bandFill(0, 0, 0, band);
    bandFill.setColorAt(0, QColor(58, 92, 170));
    bandFill.setColorAt(1, QColor(96, 132, 206));
    painter.fillRect(QRect(0, 0, entry.width, band), bandFill);
    // A one-pixel dark line on the band's last row.
    painter.fillRect(QRect(0, band - 1, entry.width, 1), QColor(30, 52, 110));
    DrawOutline(painter, all, band);
    // Heights of 8 to 11 give a band of 2 or less, too thin for a title; an empty label leaves the
    // band plain.
    if (band <= 2 || label.isEmpty())
        return image;

    painter.setRenderHint(QPainter::Antialiasing);
    const qreal markHeight = band * 0.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 204, 96));
    // The mark is 3 pixels wide at x 8, half the band high and centred in it.
    painter.drawRoundedRect(QRectF(8, (band - markHeight) / 2, 3, markHeight), 1.5, 1.5);
    // The title starts right of the mark and leaves 8 pixels at the right edge.
    const QRect title(18, 0, entry.width - 26, band);
    // Starts at 10 points bold, measured against the image itself.
    painter.setFont(Fitting(label, title.size(), 10, true, &image));
    painter.setPen(Qt::white);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, label);
    return image;
}

QImage SkinPainter::PaintPanel(const SkinEntry& entry) const
{
    // Premultiplied and cleared to transparent, so the corners outside the rounding stay clear.
    QImage image(entry.width, entry.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A framed sheet, lighter than the window it lies on.
    const QRectF sheet = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The corner radius is at most 6, and a fifth of the shorter side on sheets whose shorter side
    // is under 30.
    const qreal radius = std::min(6.0, std::min(sheet.width(), sheet.height()) / 5);
    QLinearGradient fill(0, 0, 0, entry.height);
    fill.setColorAt(0, QColor(255, 255, 255));
    fill.setColorAt(1, QColor(238, 243, 252));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(140, 162, 208), 1.0));
    painter.drawRoundedRect(sheet, radius, radius);
    return image;
}

QImage SkinPainter::PaintBackdrop(const SkinEntry& entry) const
{
    QImage image(entry.width, entry.height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The backdrop has the same body as windows, but its outline's inner line starts at the top
    // row, as there is no header.
    FillBody(painter, image.rect());
    // Plain: whatever lies on it (the launcher page, a sheet) shows through
    // nothing but the gradient around its edges.
    if (entry.width >= kSpacerSide && entry.height >= kSpacerSide)
        DrawOutline(painter, image.rect(), 1);
    return image;
}

QImage SkinPainter::PaintWindow(const SkinEntry& entry, const QString& label) const
{
    QImage image(entry.width, entry.height, QImage::Format_RGB32);
    QPainter painter(&image);
    const QRect all = image.rect();
    FillBody(painter, all);
    if (entry.width < kSpacerSide || entry.height < kSpacerSide)
        return image;

    // The title area: the game's name on a night sky, the window's own name
    // under it, and a gold rule that closes it.
    const int height = std::min(108, entry.height / 4);
    // The title area is at most 108 high and a quarter of the window's height below that.
    const QRect area(0, 0, entry.width, height);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(16, 32, 84));
    sky.setColorAt(1, QColor(48, 86, 170));
    painter.fillRect(area, sky);
    painter.setRenderHint(QPainter::Antialiasing);
    // The star count grows with the area: a 400-wide window with a 100-high title area gets 400 *
    // 100 / 900 = 44; seed 433 keeps them in place.
    DrawStars(painter, QRectF(area).adjusted(4, 4, -4, -4), entry.width * height / 900, 433);

    const bool subtitled = !label.isEmpty();
    // With a subtitle the name box spans 16% to 60% of the title area's height; without one, 20%
    // to 80%.
    const QRect name(32, subtitled ? height * 0.16 : height * 0.2, entry.width - 64,
                     subtitled ? height * 0.44 : height * 0.6);
    const QFont nameFont = Fitting(gameName_, name.size(), 22, true, &image);
    painter.setFont(nameFont);
    painter.setPen(QColor(0, 0, 0, 110));
    // A dark copy offset by (1, 2) first, as a shadow under the white name.
    painter.drawText(name.translated(1, 2), Qt::AlignCenter, gameName_);
    painter.setPen(Qt::white);
    painter.drawText(name, Qt::AlignCenter, gameName_);
    if (subtitled) {
        // The subtitle fills the space from just under the name box to a few pixels above the
        // title area's bottom.
        const QRect below(20, name.bottom() + 2, entry.width - 40, height - name.bottom() - 10);
        painter.setFont(Fitting(label, below.size(), 12, true, &image));
        painter.setPen(QColor(255, 214, 140));
        painter.drawText(below, Qt::AlignCenter, label);
    }
    // Antialiasing is turned off so the two-pixel gold rule and the outline fall on whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, height, entry.width, 2), QColor(224, 176, 72));
    // The outline's inner line starts under the gold rule.
    DrawOutline(painter, all, height + 2);
    return image;
}

QImage SkinPainter::PaintArtwork(const SkinEntry& entry) const
{
    QImage image(entry.width, entry.height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = entry.width;
    const qreal h = entry.height;

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(8, 18, 52));
    sky.setColorAt(0.7, QColor(26, 52, 116));
    sky.setColorAt(1, QColor(40, 76, 150));
    painter.fillRect(image.rect(), sky);
    if (entry.width < kSpacerSide || entry.height < kSpacerSide)
        return image;
    // Stars only over the top 80% of the height, one per 2600 pixels of area, from their own seed.
    DrawStars(painter, QRectF(0, 0, w, h * 0.8), entry.width * entry.height / 2600, 436);

    // A planet rising from the lower right, its ring's far half behind it.
    const QPointF centre(w * 0.7, h * 0.88);
    // The planet's radius is 38% of the height, so with its centre at 88% of the height it stands
    // partly below the bottom edge.
    const qreal radius = h * 0.38;
    // Draws half of a flattened ellipse around the planet, turned 14 degrees; Qt counts arc angles
    // in sixteenths of a degree from three o'clock, so 0 to 180 is the upper half.
    const auto ring = [&](int startDegrees, int spanDegrees) {
        painter.save();
        painter.translate(centre);
        painter.rotate(-14);
        painter.setBrush(Qt::NoBrush);
        // The ring's pen is h / 200 wide but never under 2.
        painter.setPen(QPen(QColor(255, 204, 96, 210), std::max(2.0, h / 200), Qt::SolidLine, Qt::RoundCap));
        const QRectF orbit(-radius * 1.75, -radius * 0.3, radius * 3.5, radius * 0.6);
        painter.drawArc(orbit, startDegrees * 16, spanDegrees * 16);
        painter.restore();
    };
    // The glow reaches 1.25 radii: its colour holds out to 78% of that and fades to clear at the
    // edge, and the planet drawn after it covers the inner 80%.
    QRadialGradient glow(centre, radius * 1.25);
    glow.setColorAt(0.78, QColor(120, 170, 255, 90));
    glow.setColorAt(1, QColor(120, 170, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, radius * 1.25, radius * 1.25);
    // The ring's upper half is drawn before the planet so the planet hides it; the lower half is
    // drawn after, across the planet's face.
    ring(0, 180);
    // The highlight sits up and to the left of the centre, so the planet looks lit from there.
    QRadialGradient planet(centre - QPointF(radius * 0.45, radius * 0.55), radius * 1.5);
    planet.setColorAt(0, QColor(186, 212, 255));
    planet.setColorAt(0.5, QColor(64, 108, 196));
    planet.setColorAt(1, QColor(14, 30, 82));
    painter.setPen(QPen(QColor(170, 206, 255, 150), 2));
    painter.setBrush(planet);
    painter.drawEllipse(centre, radius, radius);
    ring(180, 180);

    // A small moon high on the left.
    const QPointF moonCentre(w * 0.14, h * 0.2);
    // The moon's radius is 3.5% of the height.
    const qreal moon = h * 0.035;
    QRadialGradient moonFill(moonCentre - QPointF(moon * 0.4, moon * 0.4), moon * 1.4);
    moonFill.setColorAt(0, QColor(250, 246, 232));
    moonFill.setColorAt(1, QColor(150, 160, 190));
    painter.setPen(Qt::NoPen);
    painter.setBrush(moonFill);
    painter.drawEllipse(moonCentre, moon, moon);

    // The game's name, with a gold rule under it.
    const QRect name(int(w * 0.08), int(h * 0.28), int(w * 0.84), int(h * 0.14));
    // The name starts at 40 points and is fitted to a box 84% of the width by 14% of the height.
    const QFont font = Fitting(gameName_, name.size(), 40, true, &image);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, 130));
    painter.drawText(name.translated(2, 3), Qt::AlignCenter, gameName_);
    painter.setPen(Qt::white);
    painter.drawText(name, Qt::AlignCenter, gameName_);
    // The rule is half the name's drawn width, centred on the image, 2% of the height under the
    // name box and at least 2 high.
    const qreal ruleWidth = QFontMetrics(font, &image).horizontalAdvance(gameName_) * 0.5;
    painter.fillRect(QRectF(w * 0.5 - ruleWidth / 2, name.bottom() + h * 0.02, ruleWidth, std::max(2.0, h / 240)),
                     QColor(255, 204, 96));
    return image;
}

// The standard sizes no larger than the icon, then the icon's own size if it is not among them:
// width 40 gives 16, 24, 32 and 40, width 48 ends at 48, width 10 gives only 10.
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
    // Transparent outside the rounded tile, so the corners stay clear.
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
    // Without the ring at small sizes, the planet grows to 36% of the side instead of 27%.
    const qreal planetRadius = s * (small ? 0.36 : 0.27);
    const auto ring = [&](int startDegrees, int spanDegrees) {
        if (small)
            return;
        painter.save();
        painter.translate(centre);
        painter.rotate(-18);
        painter.setBrush(Qt::NoBrush);
        // The ring's pen is 5% of the side but never under 1.5.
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
    // The label is laid out as a 48-point outline with its baseline at y 0, then scaled as a
    // shape, so its size does not hang on how the font renders small.
    sign.addText(0, 0, font, label);
    // An empty label gives an empty path and leaves the planet without a sign.
    if (!sign.isEmpty()) {
        const QRectF bounds = sign.boundingRect();
        const qreal room = planetRadius * 1.1;
        // The sign's longer side becomes 1.1 planet radii: on a 32-pixel icon the radius is 8.64,
        // so about 9.5 pixels.
        const qreal scale = room / std::max(bounds.width(), bounds.height());
        painter.translate(centre);
        painter.scale(scale, scale);
        // The transforms apply in reverse order: the sign's centre is moved to the origin, scaled,
        // then placed on the planet's centre.
        painter.translate(-bounds.center());
        // Thickened, as a thin stroke would fade at the small sizes.
        const QColor ink(22, 44, 112);
        painter.setBrush(ink);
        // The pen width is divided by the scale, so after scaling the stroke is 3.5% of the icon's
        // side.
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
    // A label that would need fewer than 8 points or still overflows gives a null image; an empty
    // label is never refused. These metrics are not tied to the image, as Fitting above was given
    // no device.
    if (!label.isEmpty() && (font.pointSize() < kReadablePointSize || metrics.horizontalAdvance(label) > text.width() ||
                             metrics.height() > text.height()))
        return {};

    QImage image(entry.width, entry.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const ButtonLook look = LookOf(entry.role);
    // A spacer button shows nothing of its own over whatever lies under it.
    if (entry.width < kSpacerSide || entry.height < kSpacerSide)
        return image;

    const QRectF plate = QRectF(image.rect()).adjusted(1, 1, -1, -1);
    // The radius is at most 6, and a quarter of the plate's shorter side on small buttons.
    const qreal radius = std::min(6.0, std::min(plate.width(), plate.height()) / 4);
    QPainterPath outline;
    outline.addRoundedRect(plate, radius, radius);
    QLinearGradient fill(0, 0, 0, entry.height);
    fill.setColorAt(0, look.top);
    fill.setColorAt(1, look.bottom);
    painter.fillPath(outline, fill);
    // Hover faces get a two-pixel border, the others one pixel.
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
