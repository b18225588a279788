/*
 * These tests check that FormatNumbers fills printf-style integer conversions (%d and %i, with
 * flags and width) from the values in order, and turns "%%" into "%". A conversion with no value
 * left, or of another kind such as %s, stays as written. The last test runs the table's text 617
 * through the same function.
 */
#include <gtest/gtest.h>

#include "host/TextTable.h"
#include "patchuilogic/NumberFormat.h"

TEST(NumberFormat, FillsIntegerConversionsAndLeavesTheRest)
{
    // In "% 2d" the space flag and width 2 give " 0" for 0, and " 123" for 123, where the number
    // overruns the width and the space still leads. Values are int64_t, so INT64_MIN prints in
    // full.
    const struct {
        const char* format;
        std::initializer_list<int64_t> values;
        const char* expected;
    } cases[] = {
        {"あと% 2d時間 %02d分 %02d秒", {0, 1, 40}, "あと 0時間 01分 40秒"},
        {"あと% 2d時間 %02d分 %02d秒", {123, 59, 5}, "あと 123時間 59分 05秒"},
        {"%2d:%02d:%02d", {1, 2, 3}, " 1:02:03"},
        {"%7d / %d", {12, 345}, "     12 / 345"},
        {"(%3d %%)", {7}, "(  7 %)"},
        {"[%-4d][%+d][%05d][%i]", {7, 3, -42, 9}, "[7   ][+3][-0042][9]"},
        {"%d", {INT64_MIN}, "-9223372036854775808"},
        // A text with more conversions than numbers, or of another kind, stays as written there.
        {"%d and %d", {1}, "1 and %d"},
        {"%s:%d", {5}, "%s:5"},
        {"100%", {}, "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatNumbers(c.format, c.values), c.expected);
    }
}

TEST(NumberFormat, WidthIsBounded)
{
    // A huge width is capped: padding the single digit 1 yields exactly 128 characters.
    EXPECT_EQ(FormatNumbers("%99999999999d", {1}).size(), 128u);
}

TEST(NumberFormat, TheRemainingTimeTextOfTheTableFormats)
{
    // Text 617 is the remaining-time pattern, so 2, 3, 4 read as hours, minutes and seconds.
    EXPECT_EQ(FormatNumbers(Texts().Text(617), {2, 3, 4}), "あと 2時間 03分 04秒");
}
