/*
 * Tests for SkinButton: it takes the size of its hover bitmap, SetBitmaps reports failure when any
 * requested number has no image, and the face it shows follows its state: idle, hovered, pressed,
 * disabled or focused. The Hover and Leave helpers send synthetic enter and leave events, so
 * hovering is tested without a real cursor.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QEnterEvent>

#include "toolkit/SkinButton.h"
#include "toolkit/SkinBitmap.h"

namespace {

constexpr int kNormal = 291;
constexpr int kHover = 293;
constexpr int kPressed = 295;
constexpr int kFocus = 296;
constexpr int kDisabled = 178;

// An enter event at local point (2, 2) makes the button count as hovered; no real cursor moves.
void Hover(SkinButton& button)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&button, &enter);
}

void Leave(SkinButton& button)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
}

}  // namespace

TEST(SkinButton, TakesTheSizeOfItsHoverBitmap)
{
    SkinButton button;
    ASSERT_TRUE(button.SetBitmaps(kNormal, kHover, kPressed, 0, kDisabled));
    EXPECT_EQ(button.size(), SkinBitmap(kHover).size());
    EXPECT_EQ(QSize(button.Width(), button.Height()), SkinBitmap(kHover).size());
}

// 1 is a number with no bitmap and 0 means a face not asked for; a hover of 0 still fails, while
// focus and disabled may be 0.
TEST(SkinButton, FailsWhenABitmapItAsksForIsMissing)
{
    const struct {
        int normal, hover, pressed, focus, disabled;
    } cases[] = {
        {kNormal, 1, kPressed, 0, 0}, {kNormal, kHover, 1, 0, 0}, {kNormal, 0, kPressed, 0, 0},
        {1, kHover, kPressed, 0, 0},  {kNormal, kHover, kPressed, 1, 0}, {kNormal, kHover, kPressed, 0, 1},
    };
    for (const auto& test : cases) {
        SkinButton button;
        EXPECT_FALSE(button.SetBitmaps(test.normal, test.hover, test.pressed, test.focus, test.disabled));
    }
    // What did load is still shown.
    SkinButton button;
    // Only the disabled bitmap is missing, so the call fails, yet normal and hover have loaded and
    // set the face and the size.
    button.SetBitmaps(kNormal, kHover, kPressed, 0, 1);
    EXPECT_EQ(button.ShownBitmap(), kNormal);
    EXPECT_EQ(button.size(), SkinBitmap(kHover).size());
}

TEST(SkinButton, ShowsTheBitmapOfItsState)
{
    struct Case {
        const char* name;
        int disabledBitmap;
        // arrange puts the button into the state under test before its shown bitmap is read.
        std::function<void(SkinButton&)> arrange;
        int shown;
    };
    // The last case has no disabled bitmap (0), so the disabled button falls back to its normal
    // face.
    const Case cases[] = {
        {"idle", kDisabled, [](SkinButton&) {}, kNormal},
        {"hovered", kDisabled, [](SkinButton& b) { Hover(b); }, kHover},
        {"left again", kDisabled, [](SkinButton& b) { Hover(b); Leave(b); }, kNormal},
        {"pressed", kDisabled, [](SkinButton& b) { b.setDown(true); }, kPressed},
        {"pressed under the mouse", kDisabled, [](SkinButton& b) { Hover(b); b.setDown(true); }, kPressed},
        {"disabled", kDisabled, [](SkinButton& b) { b.setEnabled(false); }, kDisabled},
        {"disabled under the mouse", kDisabled, [](SkinButton& b) { Hover(b); b.setEnabled(false); }, kDisabled},
        {"disabled without a disabled bitmap", 0, [](SkinButton& b) { b.setEnabled(false); }, kNormal},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SkinButton button;
        ASSERT_TRUE(button.SetBitmaps(kNormal, kHover, kPressed, 0, test.disabledBitmap));
        test.arrange(button);
        EXPECT_EQ(button.ShownBitmap(), test.shown);
    }
}

TEST(SkinButton, DisabledWithoutADisabledBitmapItDrawsItsNormalFace)
{
    SkinButton plain;
    SkinButton withoutDisabled;
    SkinButton withDisabled;
    plain.SetBitmaps(kNormal, kHover, kPressed);
    withoutDisabled.SetBitmaps(kNormal, kHover, kPressed);
    withDisabled.SetBitmaps(kNormal, kHover, kPressed, 0, kDisabled);
    withoutDisabled.setEnabled(false);
    withDisabled.setEnabled(false);

    // Rendered pixels are compared, not just ShownBitmap, so the fallback is checked in what is
    // actually drawn.
    const QImage normal = plain.grab().toImage();
    EXPECT_EQ(withoutDisabled.grab().toImage(), normal);
    EXPECT_NE(withDisabled.grab().toImage(), normal);
}

TEST(SkinButton, TheFocusBitmapShowsOnlyWhenTheButtonHasTheFocus)
{
    QWidget window;
    SkinButton withFocusBitmap(&window);
    SkinButton without(&window);
    withFocusBitmap.SetBitmaps(kNormal, kHover, kPressed, kFocus);
    without.SetBitmaps(kNormal, kHover, kPressed);
    window.show();
    window.activateWindow();
    // The window must be shown and active for setFocus to give real focus; hasFocus is asserted so
    // a focus that never arrived does not look like a missing focus face.
    QApplication::setActiveWindow(&window);

    without.setFocus();
    ASSERT_TRUE(without.hasFocus());
    EXPECT_EQ(without.ShownBitmap(), kNormal);
    // Having a focus bitmap is not enough: while unfocused the button still shows its normal face.
    EXPECT_EQ(withFocusBitmap.ShownBitmap(), kNormal);
    withFocusBitmap.setFocus();
    ASSERT_TRUE(withFocusBitmap.hasFocus());
    EXPECT_EQ(withFocusBitmap.ShownBitmap(), kFocus);
}
