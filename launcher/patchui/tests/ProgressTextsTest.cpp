// The count and the remaining time share the row under the bars, in areas
// that overlap: in both windows and with either edition's remaining time the
// count stops short of the remaining time, as drawn.

#include <gtest/gtest.h>

#include <QImage>

#include "patchui/UpdateProgressDialog.h"
#include "patchui/ListDownloadDialog.h"

namespace {

// The row of the two texts, as the window draws it.
QImage Row(QWidget& window)
{
    return window.grab().toImage().copy(0, 118, window.width(), 19);
}

QImage UpdateRow(const QString& count, const QString& remaining)
{
    UpdateProgressDialog window;
    window.ShowProgress(count, remaining, 30);
    return Row(window);
}

QImage ListRow(const QString& count, const QString& remaining)
{
    ListDownloadDialog window(false, "patchlist_always.txt", true, true);
    window.ShowProgress(count, remaining, 55, 50);
    return Row(window);
}

// The first column in which the two rows differ; -1 when they are alike.
int FirstDifference(const QImage& a, const QImage& b)
{
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return x;
        }
    }
    return -1;
}

bool AlikeFrom(const QImage& a, const QImage& b, int column)
{
    const int width = a.width() - column;
    return a.copy(column, 0, width, a.height()) == b.copy(column, 0, width, b.height());
}

}  // namespace

TEST(ProgressTexts, TheCountStopsShortOfTheRemainingTime)
{
    const struct {
        const char* name;
        QImage (*row)(const QString& count, const QString& remaining);
    } windows[] = {{"update", UpdateRow}, {"list download", ListRow}};
    const char* const remainings[] = {"あと12時間 34分 56秒", "12 h 34 min 56 s remaining"};
    const QString count = QString::fromUtf8("ファイル数:   1234 / 5678 ( 21 %)");

    for (const auto& window : windows) {
        for (const char* remainingText : remainings) {
            SCOPED_TRACE(std::string(window.name) + ": " + remainingText);
            const QString remaining = QString::fromUtf8(remainingText);
            const QImage blank = window.row({}, {});
            const QImage remainingAlone = window.row({}, remaining);
            const QImage countAlone = window.row(count, {});
            const QImage both = window.row(count, remaining);

            const int remainingStart = FirstDifference(blank, remainingAlone);
            ASSERT_GT(remainingStart, 0);
            EXPECT_TRUE(AlikeFrom(both, remainingAlone, remainingStart - 2)) << "the count runs into it";
            EXPECT_EQ(FirstDifference(blank, both), FirstDifference(blank, countAlone)) << "the count is drawn";
        }
    }
}
