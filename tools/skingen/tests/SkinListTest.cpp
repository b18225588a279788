/*
 * Tests for SkinList::Parse, which reads tab-separated lines of six fields: number, width, height,
 * role, Japanese label and English label. Comment lines and blank lines are skipped, and both LF
 * and CRLF line endings are read. A bad line adds one error that names its line number, and the
 * parse goes on, keeping every good line. Icons are numbered apart from bitmaps, and Find(number,
 * true) looks them up. When a number repeats, the first line keeps its place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "SkinList.h"

using ::testing::HasSubstr;

TEST(SkinList, ReadsEntriesAndSkipsCommentsAndBlankLines)
{
    // Mixes a comment, a blank line, a CRLF ending, an entry with both labels empty and a last
    // line without a newline; all five data lines must still come through.
    const SkinList list = SkinList::Parse(
        "# a comment\n"
        "\n"
        "198\t520\t174\tbackground\tお知らせ\tNotice\r\n"
        "291\t116\t40\tnormal\tOK\tOK\n"
        "290\t4\t4\tnormal\t\t\n"
        "467\t804\t560\tpanel\t設定ページ\tSettings Page\n"
        "176\t116\t40\tpressed\tキャンセル\tCancel");

    EXPECT_TRUE(list.Errors().empty());
    ASSERT_EQ(list.Entries().size(), 5u);
    const SkinEntry& background = list.Entries()[0];
    EXPECT_EQ(background.number, 198);
    EXPECT_EQ(background.width, 520);
    EXPECT_EQ(background.height, 174);
    EXPECT_EQ(background.role, SkinRole::Background);
    EXPECT_EQ(background.label, "お知らせ");
    EXPECT_EQ(background.englishLabel, "Notice");
    // "290\t4\t4\tnormal\t\t" still has six fields, so empty labels are read as empty strings and
    // not as missing fields.
    EXPECT_EQ(list.Find(290)->label, "");
    EXPECT_EQ(list.Find(290)->englishLabel, "");
    EXPECT_EQ(list.Find(176)->englishLabel, "Cancel");
    EXPECT_EQ(list.Find(176)->role, SkinRole::Pressed);
    EXPECT_EQ(list.Find(467)->role, SkinRole::Panel);
    // A number that is not listed gives a null pointer, not an error.
    EXPECT_EQ(list.Find(999), nullptr);
}

TEST(SkinList, ReportsEachBadLineByNumberAndKeepsTheGoodOnes)
{
    const struct {
        const char* line;
        const char* why;
    } bad[] = {
        {"12\t10\t10\tnormal\tlabel", "the English label missing"},
        {"12\t10\t10\tnormal", "both labels missing"},
        {"12\t10\t10\tnormal\tlabel\tEnglish\textra", "a field too many"},
        {"x12\t10\t10\tnormal\tlabel\tEnglish", "number not a number"},
        {"12\t0\t10\tnormal\tlabel\tEnglish", "zero width"},
        {"12\t10\t99999\tnormal\tlabel\tEnglish", "absurd height"},
        {"12\t10\t10\tshiny\tlabel\tEnglish", "unknown role"},
        {"12 10 10 normal label English", "spaces instead of tabs"},
        {"12\t256\t128\ticon\tZ\tZ", "an icon that is not square"},
    };
    for (const auto& test : bad) {
        SCOPED_TRACE(test.why);
        const SkinList list = SkinList::Parse(std::string("7\t1\t1\thover\tok\tok\n") + test.line + "\n");
        ASSERT_EQ(list.Errors().size(), 1u);
        EXPECT_THAT(list.Errors()[0], HasSubstr("line 2"));
        ASSERT_EQ(list.Entries().size(), 1u);
        EXPECT_EQ(list.Entries()[0].number, 7);
    }
}

TEST(SkinList, ARepeatedNumberIsAnErrorAndTheFirstLineWins)
{
    const SkinList list = SkinList::Parse("5\t10\t10\tnormal\tfirst\tfirst\n5\t20\t20\thover\tsecond\tsecond\n");

    ASSERT_EQ(list.Errors().size(), 1u);
    EXPECT_THAT(list.Errors()[0], HasSubstr("bitmap 5 is listed twice"));
    ASSERT_EQ(list.Entries().size(), 1u);
    EXPECT_EQ(list.Entries()[0].label, "first");
}

TEST(SkinList, IconsAreNumberedApartFromBitmaps)
{
    const SkinList list = SkinList::Parse("128\t256\t256\ticon\tZ\tZ\n128\t40\t40\tnormal\tOK\tOK\n"
                                          "128\t64\t64\ticon\tY\tY\n");

    ASSERT_EQ(list.Errors().size(), 1u);
    EXPECT_THAT(list.Errors()[0], HasSubstr("line 3: icon 128 is listed twice"));
    ASSERT_NE(list.Find(128, true), nullptr);
    EXPECT_EQ(list.Find(128, true)->role, SkinRole::Icon);
    EXPECT_EQ(list.Find(128, true)->label, "Z");
    ASSERT_NE(list.Find(128), nullptr);
    EXPECT_EQ(list.Find(128)->role, SkinRole::Normal);
}
