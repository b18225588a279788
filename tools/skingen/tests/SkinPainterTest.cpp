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

TEST(SkinPainter, TheLabelIsWhatTellsTwoPaintingsApart)
{
    const SkinPainter painter(DialogFonts::Font(11));
    const SkinEntry button{178, 116, 40, SkinRole::Normal, "キャンセル", "Cancel"};
    EXPECT_EQ(painter.Paint(button, "Cancel"), painter.Paint(button, "Cancel"));
    EXPECT_NE(painter.Paint(button, "Cancel"), painter.Paint(button, "キャンセル"));
}
