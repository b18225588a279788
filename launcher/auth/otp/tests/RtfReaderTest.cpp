#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "otplogic/OtpDialogLogic.h"
#include "otplogic/RtfReader.h"
#include "support/ScopedCurrentDirectory.h"
#include "support/TemporaryDirectory.h"

// Outside the anonymous namespace so gtest finds it for NoticeRun and prints failing runs as
// {"text", "link"}.
void PrintTo(const NoticeRun& run, std::ostream* out)
{
    *out << "{\"" << run.text << "\", \"" << run.link << "\"}";
}

namespace {

// One run with an empty link, for text holding no address.
NoticeText Plain(const std::string& text)
{
    return {{text, {}}};
}

// U+FFFD repeated; in the plain text cases each byte of a malformed UTF-8 sequence yields one, so
// the six-byte form gives six.
std::string Replacements(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\uFFFD";
    return text;
}

struct Case {
    const char* name;
    std::string document;
    NoticeText notice;
};

void ExpectNotices(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(RtfReader::Read(c.document), c.notice) << c.name;
}

TEST(RtfReader, GroupsControlWordsAndEscapes)
{
    // The space after \b0 ends the control word and the second space is text. The space after
    // \bin3 ends it, the three bytes "x}y" are skipped, and the brace among them closes nothing.
    ExpectNotices({
        {"paragraphs", R"({\rtf1\ansi Hello\par World\par})", Plain("Hello\nWorld\n")},
        {"one space ends a control word, the next is text", R"({\rtf1 a\b bold\b0  c})", Plain("abold c")},
        {"escaped braces and backslash", R"({\rtf1 \{x\} \\y})", Plain("{x} \\y")},
        {"backslash before a line end is a paragraph", "{\\rtf1 a\\\r\nb}", Plain("a\nb")},
        {"line ends in the file are not text", "{\\rtf1 a\r\nb\nc}", Plain("abc")},
        {"text words", R"({\rtf1 a\tab b\line c\emdash d\~e\bullet\ldblquote f\rdblquote})",
         Plain("a\tb\nc\u2014d\u00A0e\u2022\u201Cf\u201D")},
        {"optional hyphen is invisible", R"({\rtf1 co\-operate})", Plain("cooperate")},
        {"nested groups", R"({\rtf1 a{\i b{\b c}d}e})", Plain("abcde")},
        {"negative parameter", R"({\rtf1\fi-360 x})", Plain("x")},
        {"not hex after \\' is text", R"({\rtf1 a\'zzb})", Plain("azzb")},
        {"text after the document ends is ignored", R"({\rtf1 a}b)", Plain("a")},
        {"a document cut short keeps its text", R"({\rtf1 abc{\b def)", Plain("abcdef")},
        {"binary data may hold braces", R"({\rtf1 a\bin3 x}yb})", Plain("ab")},
        {"empty", R"({\rtf1})", NoticeText()},
    });
}

TEST(RtfReader, DestinationsWithoutVisibleTextAreSkipped)
{
    // Of the list groups only pntext shows: pn follows "\*" and is skipped, while pntext gives "-"
    // and a tab before "Item".
    ExpectNotices({
        {"tables and style sheet",
         R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red255\green0\blue0;}{\stylesheet{\s0 Normal;}}Text})",
         Plain("Text")},
        {"ignorable destinations", R"({\rtf1{\*\generator Riched20 10.0;}{\*\unknownthing abc}Shown})",
         Plain("Shown")},
        {"document information", R"({\rtf1{\info{\title Notice}{\author x}}Body})", Plain("Body")},
        {"picture with its data", R"({\rtf1 a{\pict\pngblip 89504e47}b})", Plain("ab")},
        {"nested groups inside a skipped one", R"({\rtf1{\*\x a{b{c}}d}e})", Plain("e")},
        {"list bullet text is shown", R"({\rtf1{\*\pn\pnlvlblt{\pntxtb x}}{\pntext -\tab}Item})", Plain("-\tItem")},
    });
}

TEST(RtfReader, BytesDecodeInTheCodePageOfTheDocumentOrFont)
{
    // A font's code page comes from \fcharset, with \cpg taking precedence and charset 1 falling
    // back to the document's code page. \plain returns to the \deff font, and a closing group
    // restores the font current before it. A lead byte with no trail gives one U+FFFD, and an
    // unknown code page reads as Western.
    ExpectNotices({
        {"Shift-JIS document", R"({\rtf1\ansi\ansicpg932 \'82\'a0\'82\'a2})", Plain("あい")},
        {"Shift-JIS trail byte written as a character", R"({\rtf1\ansicpg932 \'83A\'83\\})", Plain("アソ")},
        {"font character sets",
         R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset128 MS PGothic;}{\f1\fcharset0 Arial;}}\'83\'41\f1 \'e9})",
         Plain("アé")},
        {"a group restores the font",
         R"({\rtf1{\fonttbl{\f0\fcharset128 G;}{\f1\fcharset0 A;}}\f0{\f1\'e9}\'82\'a0})", Plain("éあ")},
        {"\\plain returns to the default font",
         R"({\rtf1\deff0{\fonttbl{\f0\fcharset128 G;}{\f1\fcharset0 A;}}\f1\'e9\plain\'82\'a0})", Plain("éあ")},
        {"font code page over its character set",
         R"({\rtf1{\fonttbl{\f0\fcharset0\cpg932 G;}}\f0\'82\'a0})", Plain("あ")},
        {"default character set takes the document's",
         R"({\rtf1\ansicpg932{\fonttbl{\f0\fcharset1 G;}}\f0\'82\'a0})", Plain("あ")},
        {"Western default", R"({\rtf1\ansi caf\'e9})", Plain("café")},
        {"UTF-8 document", R"({\rtf1\ansicpg65001 \'e3\'81\'82})", Plain("あ")},
        {"Shift-JIS lead byte without its trail", R"({\rtf1\ansicpg932 \'82})", Plain("\uFFFD")},
        {"unknown code page reads as Western", R"({\rtf1\ansicpg99999 \'e9})", Plain("é")},
    });
}

TEST(RtfReader, UnicodeCharactersAndTheirStandIns)
{
    ExpectNotices({
        {"one stand-in byte by default", R"({\rtf1 \u12354?\u12356?x})", Plain("あいx")},
        {"\\uc sets how many bytes stand in", R"({\rtf1\uc2\u12356\'82\'a2 x})", Plain("い x")},
        {"\\uc0", R"({\rtf1\uc0\u8364 x})", Plain("€x")},
        {"\\uc belongs to its group", R"({\rtf1{\uc2 a}\u12354?b})", Plain("aあb")},
        {"negative values and surrogate pairs", R"({\rtf1 \u-10179?\u-8576?})", Plain("\U0001F680")},
        {"a lone high surrogate", R"({\rtf1 \u-10179?a})", Plain("\uFFFDa")},
        {"a lone low surrogate", R"({\rtf1 \u-8576?a})", Plain("\uFFFDa")},
        {"a high surrogate at the end", R"({\rtf1 a\u-10179?})", Plain("a\uFFFD")},
        {"a brace ends the stand-in bytes", R"({\rtf1\uc3{\u12354}b})", Plain("あb")},
    });
}

TEST(RtfReader, LinksFromFieldsAndFromAddressesInTheText)
{
    // In the text addresses the trailing "/" stays, the "," and the final ")." are cut off, and
    // "_(b)" keeps its balanced parentheses. Addresses run across formatting groups and end at
    // non-ASCII text, while a scheme that continues a word or has nothing after it stays text.
    // Only http and https HYPERLINK targets become links.
    ExpectNotices({
        {"HYPERLINK field showing its address",
         R"({\rtf1 See {\field{\*\fldinst{HYPERLINK "https://example.com/otp"}}{\fldrslt{\ul https://example.com/otp}}} now.})",
         {{"See ", ""}, {"https://example.com/otp", "https://example.com/otp"}, {" now.", ""}}},
        {"HYPERLINK with an anchor and a tip",
         R"({\rtf1{\field{\*\fldinst HYPERLINK "http://a.example/p" \\o "tip" \\l "sec"}{\fldrslt http://a.example/p#sec}}})",
         {{"http://a.example/p#sec", "http://a.example/p#sec"}}},
        {"HYPERLINK to something other than the web stays text",
         R"({\rtf1{\field{\*\fldinst HYPERLINK "mailto:a@b.example"}{\fldrslt mail}}})", Plain("mail")},
        {"other fields show their result",
         R"({\rtf1 p{\field{\*\fldinst PAGE}{\fldrslt 3}}})", Plain("p3")},
        {"addresses in text",
         R"({\rtf1 Visit https://players.example/otp/, then http://x.example/a_(b) and (http://y.example/c).})",
         {{"Visit ", ""},
          {"https://players.example/otp/", "https://players.example/otp/"},
          {", then ", ""},
          {"http://x.example/a_(b)", "http://x.example/a_(b)"},
          {" and (", ""},
          {"http://y.example/c", "http://y.example/c"},
          {").", ""}}},
        {"an address ends where Japanese text starts",
         R"({\rtf1\ansicpg932 https://a.example/\'82\'a0})",
         {{"https://a.example/", "https://a.example/"}, {"あ", ""}}},
        {"an address across formatting",
         R"({\rtf1 https://a.{\b example}/x y})", {{"https://a.example/x", "https://a.example/x"}, {" y", ""}}},
        {"scheme in any case", R"({\rtf1 HTTPS://A.EXAMPLE})", {{"HTTPS://A.EXAMPLE", "HTTPS://A.EXAMPLE"}}},
        {"not inside a word, not without a host", R"({\rtf1 xhttp://a.example http:// ftp://b.example})",
         Plain("xhttp://a.example http:// ftp://b.example")},
    });
}

// A field's text may claim anything; only the address it opens can be
// clicked, and the player sees that address.
TEST(RtfReader, HyperlinkFieldsShowWhereTheyGo)
{
    // Builds a HYPERLINK field from a target and the result text shown for it.
    const auto field = [](const std::string& target, const std::string& shown) {
        return R"({\field{\*\fldinst HYPERLINK ")" + target + R"("}{\fldrslt )" + shown + "}}";
    };
    // Shown text other than the exact target is followed by the target in parentheses as its own
    // link, and an address in the shown text links only to itself. The exact target, even with
    // spaces around it, links the whole text, but a case difference counts as other text. An empty
    // result adds nothing.
    ExpectNotices({
        {"other text shows the address after it",
         R"({\rtf1 See )" + field("https://example.com/otp", R"({\ul here})") + " now.}",
         {{"See here (", ""}, {"https://example.com/otp", "https://example.com/otp"}, {") now.", ""}}},
        {"an address that is not the target opens only itself",
         "{\\rtf1 " + field("https://evil.example/", "https://players.example/") + "}",
         {{"https://players.example/", "https://players.example/"},
          {" (", ""},
          {"https://evil.example/", "https://evil.example/"},
          {")", ""}}},
        {"the address with spaces around it",
         "{\\rtf1 " + field("https://example.com/otp", " https://example.com/otp ") + "}",
         {{" https://example.com/otp ", "https://example.com/otp"}}},
        {"the address differing in case is other text",
         "{\\rtf1 " + field("https://example.com/OTP", "https://example.com/otp") + "}",
         {{"https://example.com/otp", "https://example.com/otp"},
          {" (", ""},
          {"https://example.com/OTP", "https://example.com/OTP"},
          {")", ""}}},
        {"two fields to one address each show it",
         "{\\rtf1 " + field("https://a.example/", "one") + field("https://a.example/", "two") + "}",
         {{"one (", ""}, {"https://a.example/", "https://a.example/"}, {")two (", ""},
          {"https://a.example/", "https://a.example/"}, {")", ""}}},
        {"a field with no text shows nothing to click",
         "{\\rtf1 a" + field("https://a.example/", "") + "b}", Plain("ab")},
    });
}

TEST(RtfReader, TextThatIsNotRtfIsReadAsPlainText)
{
    // CR LF and a lone CR become "\n" and addresses still become links. Anything before "{\rtf",
    // even a space, makes the whole document plain text.
    ExpectNotices({
        {"UTF-8 with CR LF", "お知らせ\r\nhttps://a.example\r\n",
         {{"お知らせ\n", ""}, {"https://a.example", "https://a.example"}, {"\n", ""}}},
        {"a lone CR", "a\rb", Plain("a\nb")},
        {"bytes that are not UTF-8", "a\xff", Plain("a\uFFFD")},
        {"old six-byte form", "a\xfd\xb2\xb2\xb2\xb2\xb2" "b", Plain("a" + Replacements(6) + "b")},
        {"encoded surrogate", "\xed\xa0\x80", Plain(Replacements(3))},
        {"overlong slash", "\xc0\xaf", Plain(Replacements(2))},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", Plain(Replacements(4))},
        {"cut short at the end", "\xe3\x81", Plain(Replacements(2))},
        {"RTF not at the start", " {\\rtf1 x}", Plain(" {\\rtf1 x}")},
    });
}

TEST(RtfReader, NestingDeeperThanTrackedKeepsReading)
{
    // Far deeper than the tracked stack: the extra groups are only counted, so their text is read
    // and the closing braces still reach the outer group.
    const std::string deep = std::string(100000, '{') + "deep" + std::string(100000, '}');
    EXPECT_EQ(RtfReader::Read("{\\rtf1 " + deep + " after}"), Plain("deep after"));
}

TEST(RtfReader, NoticeFileNextToTheLauncher)
{
    testsupport::TemporaryDirectory directory;
    // LoadNotice looks in the current directory, which this points at the empty temporary one.
    const testsupport::ScopedCurrentDirectory here(directory.Path());
    EXPECT_EQ(OtpDialogLogic::LoadNotice(), NoticeText()) << "no file, no notice";

    directory.WriteFile("otp_notice.rtf", R"({\rtf1\ansicpg932 \'82\'a8\'92\'6d\'82\'e7\'82\'b9\par})");
    EXPECT_EQ(OtpDialogLogic::LoadNotice(), Plain("お知らせ\n"));
}

}  // namespace
