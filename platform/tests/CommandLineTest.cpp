/*
 * Checks the Windows-style command-line splitter against a table of lines, checks the argument
 * quoting by splitting its output again, and checks the store of process arguments, which drops
 * the program's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

using Arguments = std::vector<std::string>;

TEST(CommandLine, SplitsByTheWindowsRules)
{
    // A run of backslashes before a quote is halved: an odd run also makes the quote literal, so
    // a\\\"b gives a\"b, while an even run leaves the quote free to toggle grouping, so a\\\\"b c"
    // gives a\\b c.
    const struct {
        const char* line;
        Arguments arguments;
    } cases[] = {
        // The examples Microsoft gives for its C runtime.
        {R"("abc" d e)", {"abc", "d", "e"}},
        {R"(a\\b d"e f"g h)", {R"(a\\b)", "de fg", "h"}},
        {R"(a\\\"b c d)", {R"(a\"b)", "c", "d"}},
        {R"(a\\\\"b c" d e)", {R"(a\\b c)", "d", "e"}},
        {R"(a"b"" c d)", {R"(ab" c d)"}},
        // Blanks are spaces and tabs only, in any number.
        {"", {}},
        {" \t ", {}},
        {"\t a \t\tb  ", {"a", "b"}},
        {"a\nb\vc", {"a\nb\vc"}},
        // Quotes.
        {R"("")", {""}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"(x""y)", {"xy"}},
        {R"("a""""b")", {R"(a""b)"}},
        {R"("open to the end)", {"open to the end"}},
        {R"("C:\Program Files\ORMA\zarn.exe" -cbauth)", {R"(C:\Program Files\ORMA\zarn.exe)", "-cbauth"}},
        // Backslashes count only before a quote.
        {R"(C:\dir\ x\\y)", {R"(C:\dir\)", R"(x\\y)"}},
        {R"(end\\)", {R"(end\\)"}},
        {R"("C:\dir\\" next)", {R"(C:\dir\)", "next"}},
        {R"("\\"" b)", {R"(\" b)"}},  // "" keeps the quote open
        {R"(\"a b\")", {R"("a)", R"(b")"}},
        // Bytes beyond ASCII pass through.
        {"日本 \"語 テスト\"", {"日本", "語 テスト"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(platform::SplitWindowsCommandLine(c.line), c.arguments);
    }
}

TEST(CommandLine, QuotingIsUndoneBySplitting)
{
    // Each argument holds something the quoting must protect: blanks, quotes, trailing
    // backslashes, a newline, non-ASCII bytes or nothing at all.
    const Arguments nasty = {
        "plain", "", " ", "\t", "two words", "tab\tinside", "\"", "\"\"", "\\", "\\\\", "trailing\\",
        "C:\\Program Files\\", "a\\\"b", "\\\"", "x=\"y z\"\\", "ends in quote\"", "line\nbreak", "日本語 テスト",
        "-cbauth", "cis-oidc://cb?result=0&authToken=x",
    };
    std::string line;
    for (const std::string& argument : nasty) {
        SCOPED_TRACE(argument);
        const std::string quoted = platform::QuoteWindowsArgument(argument);
        EXPECT_EQ(platform::SplitWindowsCommandLine(quoted), Arguments{argument}) << quoted;
        line += (line.empty() ? "" : " ") + quoted;
    }
    // Joined by single spaces, the quoted arguments must split back into the same list, so each
    // quoted form has to end exactly where its argument ends.
    EXPECT_EQ(platform::SplitWindowsCommandLine(line), nasty) << line;

    EXPECT_EQ(platform::QuoteWindowsArgument("plain"), "plain") << "nothing to protect, nothing added";
    // No blank means no quotes, and the backslash stays single because no quote follows it.
    EXPECT_EQ(platform::QuoteWindowsArgument("C:\\dir\\"), "C:\\dir\\");
    // With a blank the argument is quoted, and its trailing backslash is doubled so that the
    // closing quote is not escaped.
    EXPECT_EQ(platform::QuoteWindowsArgument("a b\\"), "\"a b\\\\\"");
}

TEST(CommandLine, ProcessArgumentsAreTheProgramsArgumentsAfterItsName)
{
    const char* const argv[] = {"/opt/zarn/zarnlauncher", "-cbauth", "cis-oidc://cb?result=0", "two words"};
    // The first entry is the program's name and is dropped; the command line joins the rest with
    // single spaces and does not quote "two words".
    platform::SetProcessArguments(4, argv);
    EXPECT_EQ(platform::ProcessArguments(), (Arguments{"-cbauth", "cis-oidc://cb?result=0", "two words"}));
    EXPECT_EQ(platform::ProcessCommandLine(), "-cbauth cis-oidc://cb?result=0 two words");

    platform::SetProcessArguments(1, argv);
    EXPECT_TRUE(platform::ProcessArguments().empty()) << "a second call replaces the first";
    EXPECT_EQ(platform::ProcessCommandLine(), "");
}
