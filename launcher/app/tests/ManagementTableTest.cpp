/*
 * Tests ManagementTable's lookups: Insert keeps the first value given for a key while Overwrite
 * replaces it or adds it, and Value returns the fallback for a missing key. Int reads a leading
 * signed number the way atoi does, clamping overflow to the int range, and Flag is true in every
 * case shown where that number is 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/ManagementTable.h"

TEST(ManagementTable, FirstInsertWinsAndOverwriteReplaces)
{
    ManagementTable table;
    table.Insert("PatchURL", "first");
    table.Insert("PatchURL", "second");
    EXPECT_EQ(table.Value("PatchURL", "none"), "first");
    table.Overwrite("PatchURL", "third");
    table.Overwrite("MasterURL", "new");
    EXPECT_EQ(table.Value("PatchURL", "none"), "third");
    EXPECT_EQ(table.Value("MasterURL", "none"), "new");
    EXPECT_EQ(table.Value("Missing", "none"), "none");
    EXPECT_EQ(table.Entries().size(), 2u);
}

TEST(ManagementTable, NumbersReadLikeAtoi)
{
    const struct {
        std::string value;
        int number;
        bool flag;
    } cases[] = {
        {"1", 1, true},
        {"01", 1, true},
        {"1abc", 1, true},
        {"+1", 1, true},
        {"0", 0, false},
        {"2", 2, false},
        {"-7", -7, false},
        {"12 34", 12, false},
        {"abc", 0, false},
        {"", 0, false},
        {"-", 0, false},
        {"99999999999999999999", 2147483647, false},
        {"-99999999999999999999", -2147483647 - 1, false},
    };
    for (const auto& c : cases) {
        ManagementTable table;
        table.Insert("Key", c.value);
        EXPECT_EQ(table.Int("Key", 55), c.number) << '"' << c.value << '"';
        EXPECT_EQ(table.Flag("Key"), c.flag) << '"' << c.value << '"';
    }
    // A missing key gives Int its default, 55 here, and Flag false.
    const ManagementTable empty;
    EXPECT_EQ(empty.Int("Key", 55), 55);
    EXPECT_FALSE(empty.Flag("Key"));
}
