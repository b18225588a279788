#include <gtest/gtest.h>

#include "predownload/PredownloadCommandLine.h"

using Arguments = std::vector<std::string>;

TEST(PredownloadCommandLine, QuotedValuesThenTokensSplitAtSpaces)
{
    // As the launcher's parameters reach the program: the two quoted values,
    // then the tokens, the last followed by its space.
    const auto parsed = ParsePredownloadCommandLine(
        {"5.0.1", "/home/p/Documents/ZARN/", "http://d.example/precede/", "3", "1", "patchlist2.txt",
         "patchlist3.txt", ""});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->version, "5.0.1");
    EXPECT_EQ(parsed->dataFolder, "/home/p/Documents/ZARN/");
    EXPECT_EQ(parsed->baseUrl, "http://d.example/precede/");
    EXPECT_EQ(parsed->current, "3");
    EXPECT_EQ(parsed->language, 1);
    EXPECT_EQ(parsed->listNames, (Arguments{"patchlist2.txt", "patchlist3.txt"}));
}

TEST(PredownloadCommandLine, TokensAreTrimmedAndJoinedAcrossArguments)
{
    const struct {
        Arguments arguments;
        std::string current;
        int language;
        Arguments lists;
    } cases[] = {
        // Extra spaces inside and around the tokens count for nothing.
        {{"v", "d/", "  base  2   0  a.txt  "}, "2", 0, {"a.txt"}},
        {{"v", "d/", "base", "2 1", "a.txt b.txt"}, "2", 1, {"a.txt", "b.txt"}},
        // The language is read as atoi would; the part stays text.
        {{"v", "d/", "base", "07", "x", "a.txt"}, "07", 0, {"a.txt"}},
        {{"v", "d/", "base", "-1", "12abc", "a.txt"}, "-1", 12, {"a.txt"}},
    };
    for (const auto& c : cases) {
        const auto parsed = ParsePredownloadCommandLine(c.arguments);
        ASSERT_TRUE(parsed) << c.arguments[2];
        EXPECT_EQ(parsed->current, c.current);
        EXPECT_EQ(parsed->language, c.language);
        EXPECT_EQ(parsed->listNames, c.lists);
    }
}

TEST(PredownloadCommandLine, TooFewTokensOrNoQuotedValuesGiveNothing)
{
    const Arguments cases[] = {
        {},
        {"only the version"},
        {"v", "d/"},
        {"v", "d/", "base", "2", "1"},  // three tokens: no list
        {"v", "d/", "base 2 1", "   "},
        {"v", "d/", "", "", "", ""},
    };
    for (const auto& arguments : cases)
        EXPECT_FALSE(ParsePredownloadCommandLine(arguments)) << arguments.size() << " arguments";
}
