#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QEnterEvent>

#include "toolkit/CBitmapButtonEx.h"
#include "toolkit/SkinBitmap.h"

namespace {

constexpr int kNormal = 291;
constexpr int kHover = 293;
constexpr int kPressed = 295;
constexpr int kFocus = 296;
constexpr int kDisabled = 178;

void Hover(CBitmapButtonEx& button)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&button, &enter);
}

void Leave(CBitmapButtonEx& button)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
}

}  // namespace

TEST(CBitmapButtonEx, TakesTheSizeOfItsHoverBitmap)
{
    CBitmapButtonEx button;
    ASSERT_TRUE(button.SetBitmaps(kNormal, kHover, kPressed, 0, kDisabled));
    EXPECT_EQ(button.size(), SkinBitmap(kHover).size());
    EXPECT_EQ(QSize(button.Width(), button.Height()), SkinBitmap(kHover).size());
}

TEST(CBitmapButtonEx, FailsWhenABitmapItAsksForIsMissing)
{
    const struct {
        int normal, hover, pressed, focus, disabled;
    } cases[] = {
        {kNormal, 1, kPressed, 0, 0}, {kNormal, kHover, 1, 0, 0}, {kNormal, 0, kPressed, 0, 0},
        {1, kHover, kPressed, 0, 0},  {kNormal, kHover, kPressed, 1, 0}, {kNormal, kHover, kPressed, 0, 1},
    };
    for (const auto& test : cases) {
        CBitmapButtonEx button;
        EXPECT_FALSE(button.SetBitmaps(test.normal, test.hover, test.pressed, test.focus, test.disabled));
    }
    // What did load is still shown.
    CBitmapButtonEx button;
    button.SetBitmaps(kNormal, kHover, kPressed, 0, 1);
    EXPECT_EQ(button.ShownBitmap(), kNormal);
    EXPECT_EQ(button.size(), SkinBitmap(kHover).size());
}

TEST(CBitmapButtonEx, ShowsTheBitmapOfItsState)
{
    struct Case {
        const char* name;
        int disabledBitmap;
        std::function<void(CBitmapButtonEx&)> arrange;
        int shown;
    };
    const Case cases[] = {
        {"idle", kDisabled, [](CBitmapButtonEx&) {}, kNormal},
        {"hovered", kDisabled, [](CBitmapButtonEx& b) { Hover(b); }, kHover},
        {"left again", kDisabled, [](CBitmapButtonEx& b) { Hover(b); Leave(b); }, kNormal},
        {"pressed", kDisabled, [](CBitmapButtonEx& b) { b.setDown(true); }, kPressed},
        {"pressed under the mouse", kDisabled, [](CBitmapButtonEx& b) { Hover(b); b.setDown(true); }, kPressed},
        {"disabled", kDisabled, [](CBitmapButtonEx& b) { b.setEnabled(false); }, kDisabled},
        {"disabled under the mouse", kDisabled, [](CBitmapButtonEx& b) { Hover(b); b.setEnabled(false); }, kDisabled},
        {"disabled without a disabled bitmap", 0, [](CBitmapButtonEx& b) { b.setEnabled(false); }, kNormal},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CBitmapButtonEx button;
        ASSERT_TRUE(button.SetBitmaps(kNormal, kHover, kPressed, 0, test.disabledBitmap));
        test.arrange(button);
        EXPECT_EQ(button.ShownBitmap(), test.shown);
    }
}

TEST(CBitmapButtonEx, DisabledWithoutADisabledBitmapItDrawsItsNormalFace)
{
    CBitmapButtonEx plain;
    CBitmapButtonEx withoutDisabled;
    CBitmapButtonEx withDisabled;
    plain.SetBitmaps(kNormal, kHover, kPressed);
    withoutDisabled.SetBitmaps(kNormal, kHover, kPressed);
    withDisabled.SetBitmaps(kNormal, kHover, kPressed, 0, kDisabled);
    withoutDisabled.setEnabled(false);
    withDisabled.setEnabled(false);

    const QImage normal = plain.grab().toImage();
    EXPECT_EQ(withoutDisabled.grab().toImage(), normal);
    EXPECT_NE(withDisabled.grab().toImage(), normal);
}

TEST(CBitmapButtonEx, TheFocusBitmapShowsOnlyWhenTheButtonHasTheFocus)
{
    QWidget window;
    CBitmapButtonEx withFocusBitmap(&window);
    CBitmapButtonEx without(&window);
    withFocusBitmap.SetBitmaps(kNormal, kHover, kPressed, kFocus);
    without.SetBitmaps(kNormal, kHover, kPressed);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);

    without.setFocus();
    ASSERT_TRUE(without.hasFocus());
    EXPECT_EQ(without.ShownBitmap(), kNormal);
    EXPECT_EQ(withFocusBitmap.ShownBitmap(), kNormal);
    withFocusBitmap.setFocus();
    ASSERT_TRUE(withFocusBitmap.hasFocus());
    EXPECT_EQ(withFocusBitmap.ShownBitmap(), kFocus);
}
