/*
 * Tests WarningDialog and CloseQuestionDialog: button places and faces for each style, the result
 * each button, key and system close gives, Enter on a focused button, the timer that drives
 * OnFirstTick, overrides of OnCancel, and where the text is drawn. Difference compares two
 * renderings pixel by pixel to find what the text changed, and RunModal runs a dialog under a
 * ModalDriver so each case acts once while exec() blocks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QTest>

#include "gui/ModalDriver.h"
#include "host/TextTable.h"
#include "toolkit/SkinBitmap.h"
#include "toolkit/WarningDialog.h"
#include "toolkit/CloseQuestionDialog.h"

using guitest::ModalDriver;

namespace {

// The smallest rectangle holding every pixel that differs between the two.
QRect Difference(const QImage& a, const QImage& b)
{
    // A null QRect united with a 1-by-1 rect becomes that rect, so the result grows to cover every
    // changed pixel and stays empty when nothing differs.
    QRect changed;
    // b is read at a's coordinates, so both images must have the same size.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

// Runs `dialog` modally with `act` as the player; returns what exec() gave.
int RunModal(QDialog& dialog, const std::function<void()>& act)
{
    ModalDriver driver;
    driver.Then([&](QWidget*) { act(); });
    const int code = dialog.exec();
    // Exactly one modal must be seen, so a dialog that ends before it is shown fails here.
    EXPECT_EQ(driver.Handled(), 1);
    return code;
}

// The same area as the dialog's rectangle from corners (30, 40) to (488, 108): width 488 - 30 + 1
// = 459, height 108 - 40 + 1 = 69.
const QRect kTextRect(30, 40, 459, 69);

}  // namespace

TEST(WarningDialog, EachStyleHasItsButtonsInPlace)
{
    const struct {
        int style;
        bool okShown;
        QPoint okAt;
        int okBitmap;
        QPoint cancelAt;
        int cancelBitmap;
    } styles[] = {
        {0, false, {}, 0, {202, 113}, 291},
        {1, true, {113, 113}, 296, {290, 113}, 178},
        {2, true, {113, 113}, 193, {290, 113}, 178},
        {3, true, {113, 113}, 315, {290, 113}, 291},
    };
    for (const auto& test : styles) {
        SCOPED_TRACE(test.style);
        WarningDialog dialog(test.style);
        dialog.show();
        EXPECT_EQ(dialog.size(), SkinBitmap(198).size());
        // Every style expects a drag band of 174 rows.
        EXPECT_EQ(dialog.Skin().DragBandHeight(), 174);
        EXPECT_EQ(dialog.TextRect(), kTextRect);
        EXPECT_EQ(dialog.OkButton()->isVisible(), test.okShown);
        if (test.okShown) {
            EXPECT_EQ(dialog.OkButton()->pos(), test.okAt);
            EXPECT_EQ(dialog.OkButton()->ShownBitmap(), test.okBitmap);
        }
        EXPECT_EQ(dialog.CancelButton()->pos(), test.cancelAt);
        EXPECT_EQ(dialog.CancelButton()->ShownBitmap(), test.cancelBitmap);
        EXPECT_EQ(dialog.CloseButton()->pos(), QPoint(488, 0));
        EXPECT_EQ(dialog.CloseButton()->ShownBitmap(), 445);

        // Every button lies inside the window, clear of the text and of each other.
        std::vector<QRect> taken = {kTextRect};
        for (SkinButton* button : {dialog.OkButton(), dialog.CancelButton(), dialog.CloseButton()}) {
            // The hidden Ok of style 0 takes no room.
            if (!button->isVisible())
                continue;
            const QRect place = button->geometry();
            EXPECT_TRUE(dialog.rect().contains(place)) << button->objectName().toStdString();
            for (const QRect& other : taken)
                EXPECT_FALSE(other.intersects(place)) << button->objectName().toStdString();
            taken.push_back(place);
        }
    }
}

TEST(WarningDialog, StyleZeroShowsOneButtonInTheMiddle)
{
    WarningDialog dialog(0);
    dialog.show();
    const QRect single = dialog.CancelButton()->geometry();
    // The centres may differ by one pixel, as an odd width cannot split evenly.
    EXPECT_LE(std::abs(single.center().x() - dialog.rect().center().x()), 1);
}

TEST(WarningDialog, TheChoiceGivesTheResult)
{
    // Ok and Enter in style 0 give 0; Cancel, the single button of style 0, the close button,
    // Escape and the system close all give 1.
    const struct {
        const char* name;
        int style;
        std::function<void(WarningDialog&)> act;
        int result;
    } cases[] = {
        {"Enter in style 0", 0, [](WarningDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, 0},
        {"the single button of style 0", 0, [](WarningDialog& d) { d.CancelButton()->click(); }, 1},
        {"Ok", 1, [](WarningDialog& d) { d.OkButton()->click(); }, 0},
        {"Cancel", 1, [](WarningDialog& d) { d.CancelButton()->click(); }, 1},
        {"× in style 1", 1, [](WarningDialog& d) { d.CloseButton()->click(); }, 1},
        {"× in style 0", 0, [](WarningDialog& d) { d.CloseButton()->click(); }, 1},
        {"Escape", 2, [](WarningDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 1},
        {"closed by the system", 3, [](WarningDialog& d) { d.close(); }, 1},
        {"Enter on the focused Ok", 1,
         [](WarningDialog& d) {
             // Enter presses the focused Ok and gives 0.
             d.OkButton()->setFocus();
             QTest::keyClick(&d, Qt::Key_Return);
         },
         0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        WarningDialog dialog(test.style);
        dialog.SetText("text");
        RunModal(dialog, [&] { test.act(dialog); });
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Result(), test.result);
    }
}

TEST(WarningDialog, EnterWithoutAFocusedButtonLeavesATwoButtonWarningOpen)
{
    WarningDialog dialog(1);
    RunModal(dialog, [&] {
        // The dialog itself holds the focus, so no button is focused and Enter leaves a two-button
        // style open.
        dialog.setFocus();
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        dialog.CancelButton()->click();
    });
    EXPECT_EQ(dialog.Result(), 1);
}

namespace {

// A dialog built on the warning, as the cancellation dialogs are: it counts
// the ticks and answers × itself.
class CountingWarning : public WarningDialog {
public:
    // Style 0, the one-button layout.
    CountingWarning() : WarningDialog(0) {}
    int ticks = 0;
    int cancels = 0;

protected:
    // Calls the base so the raise still happens, then ends with 7 on the third tick, which shows
    // the timer repeats.
    void OnFirstTick() override
    {
        WarningDialog::OnFirstTick();
        if (++ticks == 3)
            EndDialog(7);
    }
    // Counting without calling the base keeps the dialog open on every cancelling route.
    void OnCancel() override { ++cancels; }
};

}  // namespace

TEST(WarningDialog, TheTimerTicksIntoTheReplaceableFirstTick)
{
    CountingWarning dialog;
    EXPECT_FALSE(dialog.BroughtToFront());
    // exec returns the code given to EndDialog, here 7 from the third tick.
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_EQ(dialog.ticks, 3);
    EXPECT_TRUE(dialog.BroughtToFront());
}

TEST(WarningDialog, ADerivedDialogDecidesWhatCancelAndCloseDo)
{
    CountingWarning dialog;
    dialog.show();
    dialog.CloseButton()->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    // The close button, Escape and the system close each reach OnCancel once, 3 in all, and the
    // dialog stays visible.
    EXPECT_EQ(dialog.cancels, 3);
    EXPECT_TRUE(dialog.isVisible());
    // Ended directly, as none of the cancelling routes ends it.
    dialog.EndDialog(0);
}

TEST(WarningDialog, TheTextIsDrawnInsideItsRectangle)
{
    // One text with an explicit line break and one long English sentence that must wrap.
    const QString lines[] = {
        "ただ今サーバーメンテナンス中です。\nゲームを起動することは出来ません。",
        "The launcher could not reach the server. Please check your connection and try again in a few minutes; "
        "if the problem persists, visit the players' site.",
    };
    for (const QString& text : lines) {
        // The rectangle is also shifted down 16 pixels, so the text must follow SetTextRect.
        for (const QRect& rect : {kTextRect, kTextRect.translated(0, 16)}) {
            WarningDialog dialog(1);
            dialog.SetTextRect(rect);
            // Rendering before and after SetText separates the text's pixels from the background
            // and buttons.
            const QImage empty = dialog.grab().toImage();
            dialog.SetText(text);
            const QRect drawn = Difference(empty, dialog.grab().toImage());

            EXPECT_FALSE(drawn.isEmpty());
            // The drawn pixels must lie inside the rectangle, and below the left and right margins
            // may differ by at most 24 pixels: margins of 10 and 30 pass, 10 and 40 fail.
            EXPECT_TRUE(rect.contains(drawn)) << text.toStdString();
            // Centred: about as much room on the left as on the right.
            EXPECT_LE(std::abs((drawn.left() - rect.left()) - (rect.right() - drawn.right())), 24);
        }
    }
}

TEST(CloseQuestionDialog, EachButtonGivesItsResult)
{
    // Save gives 0, discard gives 1, and cancel, Escape and the system close all give 2.
    const struct {
        const char* name;
        std::function<void(CloseQuestionDialog&)> act;
        int result;
    } cases[] = {
        {"save and exit", [](CloseQuestionDialog& d) { d.SaveButton()->click(); }, 0},
        {"exit without saving", [](CloseQuestionDialog& d) { d.DiscardButton()->click(); }, 1},
        {"cancel", [](CloseQuestionDialog& d) { d.CancelButton()->click(); }, 2},
        {"closed by the system", [](CloseQuestionDialog& d) { d.close(); }, 2},
        {"Escape", [](CloseQuestionDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CloseQuestionDialog dialog;
        // exec's return value and Result() must agree.
        EXPECT_EQ(RunModal(dialog, [&] { test.act(dialog); }), test.result);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Result(), test.result);
    }
}

TEST(CloseQuestionDialog, ShowsText570OverItsThreeButtons)
{
    CloseQuestionDialog dialog;
    EXPECT_EQ(dialog.Text().toStdString(), Texts().Text(570));
    // Text 570 of the table must equal this fixed string.
    EXPECT_EQ(dialog.Text(), QString("設定が変更されています。\n保存して終了しますか？"));
    EXPECT_EQ(dialog.size(), SkinBitmap(198).size());
    // Unlike the warning's 174 rows, this dialog's drag band is 22 rows.
    EXPECT_EQ(dialog.Skin().DragBandHeight(), 22);

    const struct {
        SkinButton* button;
        QPoint at;
        int bitmap;
    } buttons[] = {
        {dialog.SaveButton(), {19, 113}, 196},
        {dialog.DiscardButton(), {184, 113}, 187},
        {dialog.CancelButton(), {349, 113}, 178},
    };
    for (const auto& expected : buttons) {
        EXPECT_EQ(expected.button->pos(), expected.at);
        EXPECT_EQ(expected.button->ShownBitmap(), expected.bitmap);
        EXPECT_TRUE(dialog.rect().contains(expected.button->geometry()));
    }
    // Each pair of neighbouring buttons must not overlap.
    EXPECT_FALSE(dialog.SaveButton()->geometry().intersects(dialog.DiscardButton()->geometry()));
    EXPECT_FALSE(dialog.DiscardButton()->geometry().intersects(dialog.CancelButton()->geometry()));
}
