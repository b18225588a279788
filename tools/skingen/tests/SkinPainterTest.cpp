// Bitmaps painted with the dialog face, as skingen paints them.

#include <gtest/gtest.h>

#include "SkinPainter.h"
#include "toolkit/DialogFonts.h"

TEST(SkinPainter, PaintsAtTheListedSizeUnlessAButtonLabelCannotBeRead)
{
    const struct {
        SkinEntry entry;
        QString label;
        bool painted;
    } cases[] = {
        {{291, 116, 40, SkinRole::Normal, "OK", "OK"}, "OK", true},
        {{331, 210, 56, SkinRole::Pressed, "ログイン", "Log In"}, "ログイン", true},
        {{331, 210, 56, SkinRole::Pressed, "ログイン", "Log In"}, "Log In", true},
        {{290, 4, 4, SkinRole::Normal, "", ""}, "", true},
        {{291, 116, 40, SkinRole::Hover, "OK", "OK"}, "Acknowledge and continue to the next step", false},
        {{445, 32, 32, SkinRole::Normal, "×", "×"}, "Close", false},
        // Captions of backgrounds shrink as far as they must.
        {{441, 300, 34, SkinRole::Background, "アカウント", "Account"},
         "An account name far longer than the frame it is the caption of", true},
    };
    const SkinPainter painter(DialogFonts::Font(11));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label.toStdString());
        const QImage image = painter.Paint(test.entry, test.label);
        EXPECT_EQ(!image.isNull(), test.painted);
        if (test.painted) {
            EXPECT_EQ(image.size(), QSize(test.entry.width, test.entry.height));
        }
    }
}

namespace {

// Backgrounds shade from top to bottom only, so a row inside the frame is one
// colour unless text crosses it.
bool RowIsPlain(const QImage& image, int y)
{
    for (int x = 3; x < image.width() - 3; ++x) {
        if (image.pixel(x, y) != image.pixel(3, y))
            return false;
    }
    return true;
}

}  // namespace

TEST(SkinPainter, PanelsLeaveTheAreaTheirControlsCoverWithoutText)
{
    const struct {
        SkinEntry entry;
        int row;
        bool plain;
        const char* why;
    } cases[] = {
        {{462, 868, 720, SkinRole::Background, "設定（右）", "Settings (right)"}, 360, false, "title of a window"},
        {{462, 868, 720, SkinRole::Panel, "設定（右）", "Settings (right)"}, 360, true, "no title behind controls"},
        {{467, 804, 560, SkinRole::Panel, "設定ページ", "Settings Page"}, 11, false, "caption in a wide band"},
        {{441, 300, 34, SkinRole::Background, "アカウント", "Account"}, 4, false, "caption of a frame"},
        {{441, 300, 34, SkinRole::Panel, "アカウント", "Account"}, 4, true, "no caption under a field"},
    };
    const SkinPainter painter(DialogFonts::Font(11));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.why);
        const QImage image = painter.Paint(test.entry, QString::fromStdString(test.entry.label));
        ASSERT_EQ(image.size(), QSize(test.entry.width, test.entry.height));
        EXPECT_EQ(RowIsPlain(image, test.row), test.plain);
    }
}

TEST(SkinPainter, TheLabelIsWhatTellsTwoPaintingsApart)
{
    const SkinPainter painter(DialogFonts::Font(11));
    const SkinEntry button{178, 116, 40, SkinRole::Normal, "キャンセル", "Cancel"};
    EXPECT_EQ(painter.Paint(button, "Cancel"), painter.Paint(button, "Cancel"));
    EXPECT_NE(painter.Paint(button, "Cancel"), painter.Paint(button, "キャンセル"));
}

// Every size window systems ask for, a shape with see-through corners, and
// the sign telling one icon from another.
TEST(SkinPainter, PaintsAnIconAtEachSizeUpToItsOwn)
{
    const SkinPainter painter(DialogFonts::Font(11));
    EXPECT_EQ(SkinPainter::IconSizes({128, 256, 256, SkinRole::Icon, "Z", "Z"}),
              (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    EXPECT_EQ(SkinPainter::IconSizes({128, 40, 40, SkinRole::Icon, "Z", "Z"}), (std::vector<int>{16, 24, 32, 40}));

    for (const int size : {16, 32, 256}) {
        SCOPED_TRACE(size);
        const QImage launcher = painter.PaintIcon("Z", size);
        ASSERT_EQ(launcher.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(launcher.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(launcher.pixel(size / 2, size / 2)), 255);
        EXPECT_NE(launcher, painter.PaintIcon("↓", size));
    }
    const SkinEntry icon{130, 64, 64, SkinRole::Icon, "↓", "↓"};
    EXPECT_EQ(painter.Paint(icon, "↓"), painter.PaintIcon("↓", 64));
}
