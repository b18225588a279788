// Bitmaps painted with the dialog face, as skingen paints them.

#include <gtest/gtest.h>

#include "SkinPainter.h"
#include "toolkit/DialogFonts.h"

// Labels that fit are painted at the entry's size. A long text on a 116 x 40 button and "Close" on
// a 32 x 32 one give null images. An empty label on a 4 x 4 plate is still painted, and background
// captions shrink instead of failing.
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
    // No game name is given, since these cases are buttons and backgrounds only.
    const SkinPainter painter(DialogFonts::Font(11));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label.toStdString());
        const QImage image = painter.Paint(test.entry, test.label);
        // A null image is how Paint refuses a button label that cannot be read.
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
    // Skips three pixels at each edge for the frame, and compares every other pixel of the row
    // with the one at x = 3.
    for (int x = 3; x < image.width() - 3; ++x) {
        if (image.pixel(x, y) != image.pixel(3, y))
            return false;
    }
    return true;
}

}  // namespace

// Row 11 of a 174-high dialog and row 4 of a 34-high header must carry title ink. Row 360 of a
// 720-high background, backdrop or title column must not, nor the header rows of panels.
TEST(SkinPainter, TextStaysInHeadersAndOffWhatControlsCover)
{
    const struct {
        SkinEntry entry;
        int row;
        bool plain;
        const char* why;
    } cases[] = {
        {{198, 520, 174, SkinRole::Background, "お知らせ", "Notice"}, 11, false, "the title in a dialog's header"},
        {{441, 300, 34, SkinRole::Background, "アカウント", "Account"}, 4, false, "the title in a thin header"},
        {{462, 868, 720, SkinRole::Background, "設定（右）", "Settings (right)"}, 360, true, "nothing in the middle"},
        {{462, 868, 720, SkinRole::Backdrop, "", ""}, 360, true, "a backdrop is plain"},
        {{467, 804, 560, SkinRole::Panel, "", ""}, 11, true, "no caption on a sheet"},
        {{441, 300, 34, SkinRole::Panel, "", ""}, 4, true, "no caption under a field"},
        {{463, 412, 720, SkinRole::Window, "設定", "Settings"}, 360, true, "a title column's body is plain"},
    };
    // With a game name set, the title column's text still stays out of row 360.
    const SkinPainter painter(DialogFonts::Font(11), "ZARN ORBIT NEXT DAWN");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.why);
        const QImage image = painter.Paint(test.entry, QString::fromStdString(test.entry.label));
        ASSERT_EQ(image.size(), QSize(test.entry.width, test.entry.height));
        EXPECT_EQ(RowIsPlain(image, test.row), test.plain);
    }
}

namespace {

// A copy of `entry` that differs only in its number, so two paintings can be compared on the
// number alone.
SkinEntry Numbered(SkinEntry entry, int number)
{
    entry.number = number;
    return entry;
}

// One entry for each role, the icon included; Paint paints an icon at its own size.
const SkinEntry kEveryRole[] = {
    {198, 520, 174, SkinRole::Background, "お知らせ", "Notice"},
    {463, 412, 720, SkinRole::Window, "設定", "Settings"},
    {467, 804, 560, SkinRole::Panel, "", ""},
    {434, 868, 720, SkinRole::Backdrop, "", ""},
    {436, 868, 720, SkinRole::Artwork, "", ""},
    {291, 116, 40, SkinRole::Normal, "OK", "OK"},
    {293, 116, 40, SkinRole::Hover, "OK", "OK"},
    {295, 116, 40, SkinRole::Pressed, "OK", "OK"},
    {169, 178, 60, SkinRole::Focus, "設定", "Settings"},
    {206, 178, 60, SkinRole::Disabled, "設定", "Settings"},
    {128, 64, 64, SkinRole::Icon, "Z", "Z"},
};

}  // namespace

// A bitmap's number is for the program that loads it, never for the player.
TEST(SkinPainter, NoRolePaintsTheBitmapsNumber)
{
    const SkinPainter painter(DialogFonts::Font(11), "ZARN ORBIT NEXT DAWN");
    for (const SkinEntry& entry : kEveryRole) {
        SCOPED_TRACE(entry.number);
        const QString label = QString::fromStdString(entry.label);
        // Any difference between the image for the real number and the one for 9999 would mean the
        // number reached the pixels.
        EXPECT_EQ(painter.Paint(entry, label), painter.Paint(Numbered(entry, 9999), label));
    }
}

// Where a label is no title or button text (what lies under controls, and
// the artwork), any label paints the same; the game's name shows on the
// title columns and the artwork only.
TEST(SkinPainter, LabelsShowAsTitlesAndButtonTextsAndTheGamesNameOnWindowsAndArtwork)
{
    const SkinPainter painter(DialogFonts::Font(11), "ZARN ORBIT NEXT DAWN");
    const SkinPainter renamed(DialogFonts::Font(11), "ANOTHER GAME");
    for (const SkinEntry& entry : kEveryRole) {
        SCOPED_TRACE(entry.number);
        // Icons count as labelled (the label is their sign) and as unnamed; panels, backdrops and
        // artwork ignore their label.
        const bool labelled = entry.role != SkinRole::Panel && entry.role != SkinRole::Backdrop &&
                              entry.role != SkinRole::Artwork;
        const bool named = entry.role == SkinRole::Window || entry.role == SkinRole::Artwork;
        EXPECT_EQ(painter.Paint(entry, "Login Screen") != painter.Paint(entry, "Main Screen"), labelled);
        // The two painters differ only in the game name, so the images differ just where that name
        // is drawn.
        EXPECT_EQ(painter.Paint(entry, "OK") != renamed.Paint(entry, "OK"), named);
    }
}

TEST(SkinPainter, TheLabelIsWhatTellsTwoPaintingsApart)
{
    const SkinPainter painter(DialogFonts::Font(11));
    const SkinEntry button{178, 116, 40, SkinRole::Normal, "キャンセル", "Cancel"};
    // Painting is repeatable: equal inputs give equal images, and a different label alone gives a
    // different image.
    EXPECT_EQ(painter.Paint(button, "Cancel"), painter.Paint(button, "Cancel"));
    EXPECT_NE(painter.Paint(button, "Cancel"), painter.Paint(button, "キャンセル"));
}

// Every size window systems ask for, a shape with see-through corners, and
// the sign telling one icon from another.
TEST(SkinPainter, PaintsAnIconAtEachSizeUpToItsOwn)
{
    const SkinPainter painter(DialogFonts::Font(11));
    // The standard sizes are capped at the icon's own size. A 40 x 40 icon keeps 16, 24 and 32,
    // then adds its own 40.
    EXPECT_EQ(SkinPainter::IconSizes({128, 256, 256, SkinRole::Icon, "Z", "Z"}),
              (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    EXPECT_EQ(SkinPainter::IconSizes({128, 40, 40, SkinRole::Icon, "Z", "Z"}), (std::vector<int>{16, 24, 32, 40}));

    for (const int size : {16, 32, 256}) {
        SCOPED_TRACE(size);
        const QImage launcher = painter.PaintIcon("Z", size);
        ASSERT_EQ(launcher.size(), QSize(size, size));
        // The corner must be fully see-through and the centre fully opaque.
        EXPECT_EQ(qAlpha(launcher.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(launcher.pixel(size / 2, size / 2)), 255);
        EXPECT_NE(launcher, painter.PaintIcon("↓", size));
    }
    const SkinEntry icon{130, 64, 64, SkinRole::Icon, "↓", "↓"};
    // Paint on an icon entry gives the same image as PaintIcon at the entry's width, here 64.
    EXPECT_EQ(painter.Paint(icon, "↓"), painter.PaintIcon("↓", 64));
}
