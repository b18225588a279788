/*
 * Tests the skin's window behaviour through a bare SkinnedDialog: a background bitmap gives the
 * window its size and keeps its position, a two-part background spans a fixed width, and a left
 * press inside the drag band at the top moves the window with the mouse or hands the move to a
 * system-move callback. Send and Drag feed synthetic mouse events straight to the dialog.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include "toolkit/SkinBitmap.h"
#include "toolkit/SkinnedDialog.h"

namespace {

void Send(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Press, one move by `by` with the left button held, then release; a dragged window ends `by` away
// from where it started.
void Drag(QWidget* widget, const QPoint& from, const QPoint& by)
{
    Send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Send(widget, QEvent::MouseMove, from + by, Qt::NoButton, Qt::LeftButton);
    Send(widget, QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

TEST(DialogUtil, TheBackgroundGivesTheWindowItsSizeAndKeepsItsCorner)
{
    SkinnedDialog dialog(199);
    dialog.move(40, 30);

    ASSERT_TRUE(dialog.Skin().SetBackground(198));
    EXPECT_EQ(dialog.size(), SkinBitmap(198).size());
    EXPECT_EQ(dialog.pos(), QPoint(40, 30));

    // A number without a bitmap fails and leaves the size alone.
    EXPECT_FALSE(dialog.Skin().SetBackground(1));
    EXPECT_EQ(dialog.size(), SkinBitmap(198).size());
    // Although the size stays, the failed call clears the stored background.
    EXPECT_TRUE(dialog.Skin().Background().isNull());
}

TEST(DialogUtil, ATwoPartBackgroundIs1280WideWithTheSecondPartAt412)
{
    SkinnedDialog dialog(102);
    ASSERT_TRUE(dialog.Skin().SetTwoPartBackground(433, 434));
    // The width is 1280 whatever the parts' widths; the height follows the first part.
    EXPECT_EQ(dialog.size(), QSize(1280, SkinBitmap(433).height()));

    const QImage shown = dialog.grab().toImage();
    const QImage first = SkinBitmap(433).toImage();
    const QImage second = SkinBitmap(434).toImage();
    for (const QPoint& at : {QPoint(0, 0), QPoint(30, 5), QPoint(200, 400)})
        EXPECT_EQ(shown.pixel(at), first.pixel(at)) << at.x() << "," << at.y();
    // The second part is checked 412 pixels to the right: its point (867, 719) lands at (1279,
    // 719), the window's last column.
    for (const QPoint& at : {QPoint(0, 0), QPoint(30, 5), QPoint(500, 700), QPoint(867, 719)})
        EXPECT_EQ(shown.pixel(at + QPoint(412, 0)), second.pixel(at)) << at.x() << "," << at.y();
}

TEST(DialogUtil, OnlyAPressInsideTheBandMovesTheWindow)
{
    const struct {
        int band;
        int pressY;
        bool moves;
    } cases[] = {
        {174, 0, true},    {174, 174, true},  // the band's last row still counts
        {174, 175, false}, {22, 10, true},    {22, 23, false}, {0, 0, false},  // 0 turns dragging off
    };
    // A press at row y drags only when the band is above 0 and y is at most the band; with band
    // 22, y 10 drags and y 23 does not.
    for (const auto& test : cases) {
        SCOPED_TRACE("band " + std::to_string(test.band) + ", press at " + std::to_string(test.pressY));
        SkinnedDialog dialog(199);
        dialog.Skin().SetBackground(198);
        dialog.Skin().SetDragBandHeight(test.band);
        dialog.move(100, 100);
        dialog.show();

        Drag(&dialog, QPoint(50, test.pressY), QPoint(30, 20));

        // A drag by (30, 20) from (100, 100) puts a moving window at (130, 120).
        EXPECT_EQ(dialog.pos(), test.moves ? QPoint(130, 120) : QPoint(100, 100));
        // After the release the skin must not be dragging, whether or not the press started a
        // drag.
        EXPECT_FALSE(dialog.Skin().Dragging());
    }
}

// Where the window system moves windows (Wayland allows nothing else), the
// press in the band hands the move to it, and the window does not move itself.
TEST(DialogUtil, APressInTheBandLeavesTheMoveToTheWindowSystemWhenItCan)
{
    for (const bool systemMoves : {true, false}) {
        SCOPED_TRACE(systemMoves);
        SkinnedDialog dialog(199);
        dialog.Skin().SetBackground(198);
        dialog.Skin().SetDragBandHeight(22);
        std::vector<QWidget*> asked;
        // The callback gets the window and returns whether the window system took the move; false
        // makes the skin move the window itself.
        dialog.Skin().SetSystemMove([&](QWidget* window) {
            asked.push_back(window);
            return systemMoves;
        });
        dialog.move(100, 100);
        dialog.show();

        Drag(&dialog, QPoint(50, 40), QPoint(30, 20));
        // Row 40 lies below the 22-row band, so the callback is not asked.
        EXPECT_TRUE(asked.empty()) << "below the band";
        Drag(&dialog, QPoint(50, 10), QPoint(30, 20));
        EXPECT_EQ(asked, std::vector<QWidget*>{&dialog});
        EXPECT_EQ(dialog.pos(), systemMoves ? QPoint(100, 100) : QPoint(130, 120));
    }
}

TEST(DialogUtil, TheWindowStopsFollowingTheMouseAfterTheRelease)
{
    SkinnedDialog dialog(199);
    dialog.Skin().SetBackground(198);
    dialog.Skin().SetDragBandHeight(174);
    dialog.move(100, 100);
    dialog.show();

    Send(&dialog, QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(dialog.Skin().Dragging());
    // Each move is relative to the press point in the moved window.
    Send(&dialog, QEvent::MouseMove, QPoint(60, 15), Qt::NoButton, Qt::LeftButton);
    Send(&dialog, QEvent::MouseMove, QPoint(55, 5), Qt::NoButton, Qt::LeftButton);
    // From the press at (50, 10), the move to (60, 15) shifts by (10, 5) to (110, 105); then (55,
    // 5) in the moved window shifts by (5, -5) to (115, 100).
    EXPECT_EQ(dialog.pos(), QPoint(115, 100));
    Send(&dialog, QEvent::MouseButtonRelease, QPoint(50, 10), Qt::LeftButton, Qt::NoButton);
    // A move with no button held after the release leaves the window where it is.
    Send(&dialog, QEvent::MouseMove, QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(dialog.pos(), QPoint(115, 100));
}
