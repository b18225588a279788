/*
 * Checks the line helpers by case tables: SplitLines breaks text into lines, SplitKeyValue cuts a
 * line at its first '=' and trims both sides, and TrimSpace removes surrounding whitespace.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/TextLines.h"

using namespace std::literals;

TEST(TextLines, SplitLinesDropsLineEndsButKeepsTheLastUnendedLine)
{
    const struct {
        std::string content;
        std::vector<std::string_view> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"a\r\r\n", {"a\r"}},  // only the "\r" of a CR LF pair goes
        {"x\ry\nz", {"x\ry", "z"}},
        {"nul\0byte\n"s, {"nul\0byte"sv}},
    };
    // Each case is compared as a whole vector, so both the number of lines and each line's content
    // must match.
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.content), c.lines) << "content: " << c.content;
}

// " =v" is accepted but "=v" is not: the '=' may not be the line's first character, which is
// checked before trimming leaves an empty key.
TEST(TextLines, SplitKeyValueNeedsAnEqualsSignAfterTheFirstCharacter)
{
    const struct {
        std::string_view line;
        std::optional<std::pair<std::string_view, std::string_view>> pair;
    } cases[] = {
        {"k=v", {{"k", "v"}}},
        {" \tkey = some value \r", {{"key", "some value"}}},
        {"k==v", {{"k", "=v"}}},
        {"k=", {{"k", ""}}},
        {" =v", {{"", "v"}}},
        {"=v", std::nullopt},
        {"no equals sign", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto pair = SplitKeyValue(c.line);
        ASSERT_EQ(pair.has_value(), c.pair.has_value()) << "line: " << c.line;
        if (pair) {
            EXPECT_EQ(pair->key, c.pair->first) << "line: " << c.line;
            EXPECT_EQ(pair->value, c.pair->second) << "line: " << c.line;
        }
    }
}

TEST(TextLines, TrimSpaceOfOnlySpaceIsEmpty)
{
    // All six C whitespace characters are trimmed, so a string made only of them becomes empty.
    EXPECT_EQ(TrimSpace(" \t\r\n\v\f"), "");
    EXPECT_EQ(TrimSpace("  a b  "), "a b");
}
