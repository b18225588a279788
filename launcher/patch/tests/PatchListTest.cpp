/*
 * Tests the patch-list parser and the helpers that turn a listed name into its download name,
 * installed name and URL. Parse runs ParsePatchList with fresh totals and a cancel flag that stays
 * clear, copies the totals into a Parsed record and checks that the entry count the parser reports
 * equals the size of the vector it filled. Lines are TAB-separated: name, hash, size, source and
 * an optional mark. A '?' in a name stands for a space. The tests show that one bad line, one name
 * that leaves the installation, or two entries that would share a file rejects the whole list with
 * kListInvalid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "patch/PatchList.h"
#include "patch/PatchPaths.h"
#include "platform/FileSystem.h"
#include "support/TemporaryDirectory.h"

using namespace Vorn;

namespace {

// What one parse leaves behind: its return code, the entries, the MD5 flag as it stands after the
// call, and two totals.
struct Parsed {
    int result;
    std::vector<PatchEntry> entries;
    // Passed by reference into the parser, so its starting value counts: once MD5 mode is set, it
    // stays set.
    bool md5 = false;
    int32_t gEntries = 0;
    int64_t totalBytes = 0;
};

Parsed Parse(const std::string& text, bool md5 = false)
{
    Parsed parsed;
    parsed.md5 = md5;
    PatchListTotals totals;
    // Never set here, so every parse runs to its end; only the cancellation test sets it.
    std::atomic<bool> cancel{false};
    parsed.result = ParsePatchList(text, parsed.entries, parsed.md5, totals, cancel);
    parsed.gEntries = totals.gEntries;
    parsed.totalBytes = totals.TotalBytes();
    // A failed EXPECT inside this helper is reported against the test that called it.
    EXPECT_EQ(totals.entries, static_cast<int32_t>(parsed.entries.size()));
    return parsed;
}

// 32 hex characters, the hash length that turns on MD5 mode when it appears on the first line.
const std::string kMd5 = "900150983CD24FB0D6963F7D28E17F72";

}  // namespace

// Three lines in three forms: five columns ending in CRLF with a '?' that becomes a space, four
// columns ending in LF, and a last line with no line end and an empty hash. Sizes 100 + 23 + 7
// give the total of 130. Only the one line marked 'g' counts toward gEntries.
TEST(PatchList, ReadsEveryColumnAndPublishesTotals)
{
    const Parsed parsed = Parse("data/a?b.pat\t" + kMd5 + "\t100\tp\tg\r\n"
                                "data/c.pat\tabc\t23\tm\n"
                                "last.pat\t\t7\tp");  // no LF on the last line; an empty hash
    ASSERT_EQ(parsed.result, kParsed);
    ASSERT_EQ(parsed.entries.size(), 3u);
    EXPECT_TRUE(parsed.md5) << "decided by the first line";
    const PatchEntry& first = parsed.entries[0];
    EXPECT_STREQ(first.name, "data/a b.pat");
    EXPECT_EQ(first.Hash(), kMd5);
    EXPECT_EQ(first.size, 100);
    EXPECT_EQ(first.source, 'p');
    EXPECT_EQ(first.mark, 'g');
    EXPECT_EQ(parsed.entries[1].mark, 0) << "a four-column line after a 'g' line has no mark";
    EXPECT_EQ(parsed.entries[2].Hash(), "");
    EXPECT_EQ(parsed.gEntries, 1);
    EXPECT_EQ(parsed.totalBytes, 130);

    // Only the first line decides the mode: an 8-character first hash keeps MD5 off even though
    // the next line has a 32-character hash.
    EXPECT_FALSE(Parse("a.pat\t1a2b3c4d\t5\tp\nb.pat\t" + kMd5 + "\t5\tp\n").md5) << "8-character first hash";
    EXPECT_TRUE(Parse("a.pat\t1a2b\t5\tp\n", true).md5) << "MD5 mode stays once set";
    // Empty text is a valid list with no entries. The manager reports its own kListEmpty for this
    // case.
    const Parsed empty = Parse("");
    EXPECT_EQ(empty.result, kParsed);
    EXPECT_TRUE(empty.entries.empty());
}

// Each bad line sits between two good ones, so a fault in the middle must still void the list, and
// the good line before it does not save the list.
TEST(PatchList, RejectsTheWholeListForAnyBadLine)
{
    const std::string good = "ok.pat\tabc\t1\tp\n";
    const struct {
        const char* why;
        std::string line;
    } cases[] = {
        {"blank line", "\n"},
        {"two TABs", "a.pat\tabc\t1\n"},
        {"five TABs", "a.pat\tabc\t1\tp\tg\tx\n"},
        {"cut off inside its columns", "a.pat\tabc\t1\t"},
        {"size not a number", "a.pat\tabc\tbig\tp\n"},
        {"size does not fit", "a.pat\tabc\t2147483648\tp\n"},
        {"negative size", "a.pat\tabc\t-1\tp\n"},
        {"absolute name", "/etc/passwd.pat\tabc\t1\tp\n"},
        {"parent directory", "data/../../x.pat\tabc\t1\tp\n"},
        {"backslash escape", "..\\x.pat\tabc\t1\tp\n"},
        {"installed name escapes", "data/...pat\tabc\t1\tp\n"},
        {"no transfer suffix", ".pat\tabc\t1\tp\n"},
        {"name over 255 bytes", std::string(256, 'n') + ".pat\tabc\t1\tp\n"},
        {"hash over 35 bytes", "a.pat\t" + std::string(36, 'h') + "\t1\tp\n"},
        {"binary garbage", std::string("a\0b.pat\tabc\t1\tp\n", 16)},
        {"space inside a field", "a b.pat\tabc\t1\tp\n"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(good + c.line + good);
        EXPECT_EQ(parsed.result, kListInvalid) << c.why;
    }
    // 251 'n' plus ".pat" is exactly 255 bytes, the largest name accepted.
    EXPECT_EQ(Parse(good + std::string(255 - 4, 'n') + ".pat\tabc\t1\tp\n").result, kParsed) << "255 bytes fit";
    // 35 hash characters are accepted and 36 are rejected.
    EXPECT_EQ(Parse(good + "a.pat\t" + std::string(35, 'h') + "\t1\tp\n").result, kParsed) << "35 bytes fit";
}

// For each name the expected files come from platform::SafeRelativePath. A name that ends in
// ".pat" is downloaded under its own name and installed without the suffix, and the stripped name
// must pass the path rules again. Any other name gets ".pat" added for the download and is
// installed as it is. An empty installed name means the name is rejected, and the parser and
// IsSafeEntryName must agree on that.
TEST(PatchList, AcceptsANameExactlyWhenItsFilesStayInside)
{
    // Plain names are judged and cut without building their paths; the
    // outcome must be the path rules' on every kind of part.
    const char* names[] = {
        "a.pat",     "a",          "a/b.pat",    "a//b.pat",  "/a.pat",    "a/",          "./a.pat",
        "a/./b.pat", "a/../b.pat", "..",         "...pat",    "x/...pat",  "..pat",       "x/..pat",
        "a..pat",    "..a.pat",    "a:b.pat",    "c:/a.pat",  "a\\b.pat", "a\\..\\b.pat", "\\a.pat",
        "a\\.pat",  ".pat",       "x/.pat",     "a.pat/b",   "x.pat.pat", "a?b/c?.pat",  "?/a.pat",
    };
    for (const char* name : names) {
        std::string listed = name;
        // The helpers take the name with real spaces. The parser below gets the raw '?' form,
        // because it makes this replacement itself.
        std::replace(listed.begin(), listed.end(), '?', ' ');
        // The files by the path rules themselves.
        std::string temporary, installed;
        if (const auto safe = platform::SafeRelativePath(listed)) {
            // The suffix test is case-sensitive, so "ok.PAT" is not stripped.
            const bool suffix = safe->size() >= 4 && safe->substr(safe->size() - 4) == ".pat";
            temporary = suffix ? *safe : *safe + ".pat";
            // If the stripped name fails the path rules, value_or leaves the installed name empty.
            // For example, ".pat" strips to nothing.
            installed = suffix ? platform::SafeRelativePath(safe->substr(0, safe->size() - 4)).value_or("") : *safe;
        }
        EXPECT_EQ(TemporaryName(listed), temporary) << name;
        EXPECT_EQ(InstalledName(listed), installed) << name;
        EXPECT_EQ(IsSafeEntryName(listed), !installed.empty()) << name;
        EXPECT_EQ(Parse(std::string(name) + "\tabc\t1\tp\n").result, installed.empty() ? kListInvalid : kParsed)
            << name;
    }
}

// Every download name, installed name and folder implied by them is compared across all entries,
// in either order, with a backslash counted as a separator. Worked case: "a.pat" downloads as
// "a.pat" and installs as "a". "a.pat.pat" downloads as "a.pat.pat" and installs as "a.pat", which
// is the first entry's download, so the list is rejected.
TEST(PatchList, EntriesThatWouldShareAFileRejectTheList)
{
    const struct {
        const char* why;
        std::string lines;
        int result;
    } cases[] = {
        {"a name without .pat is installed as it is", "ok.bin.pat\tabc\t1\tp\nok.bin\tabc\t1\tp\n", kListInvalid},
        {"the same line twice", "ok.bin.pat\tabc\t1\tp\nok.bin.pat\tabc\t1\tp\n", kListInvalid},
        {"one entry's download is another's installed file", "a.pat\tabc\t1\tp\na.pat.pat\tabc\t1\tp\n",
         kListInvalid},
        {"a file as another's folder", "data.pat\tabc\t1\tp\ndata/b.pat\tabc\t1\tp\n", kListInvalid},
        {"a download as another's folder", "data.pat\tabc\t1\tp\ndata.pat/c.pat\tabc\t1\tp\n", kListInvalid},
        {"distinct names", "ok.bin.pat\tabc\t1\tp\nok.bin2\tabc\t1\tp\ndata/ok.bin.pat\tabc\t1\tp\n", kParsed},
        {"a file as the folder above others' folder", "a/b/c.pat\tabc\t1\tp\na/b/d.pat\tabc\t1\tp\na.pat\tabc\t1\tp\n",
         kListInvalid},
        {"a file as a folder met after its files", "a/b/c.pat\tabc\t1\tp\na/e.pat\tabc\t1\tp\na/b.pat\tabc\t1\tp\n",
         kListInvalid},
        {"files sharing folders", "a/b/c.pat\tabc\t1\tp\na/b/d.pat\tabc\t1\tp\na/e.pat\tabc\t1\tp\n", kParsed},
        {"a backslash separates folders too", "a\\b.pat\tabc\t1\tp\na/b.pat\tabc\t1\tp\n", kListInvalid},
        {"a file as a backslash name's folder", "a/b/c.pat\tabc\t1\tp\na\\b.pat\tabc\t1\tp\n", kListInvalid},
        {"a name without .pat as a folder", "a/b.pat\tabc\t1\tp\na\tabc\t1\tp\n", kListInvalid},
        {"its download as a folder", "a.pat/b.pat\tabc\t1\tp\na\tabc\t1\tp\n", kListInvalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.lines).result, c.result) << c.why;
}

// With the flag already set before the call, the parser returns kParseCancelled and no entry
// survives.
TEST(PatchList, CancellationStopsAfterTheCurrentLine)
{
    std::vector<PatchEntry> entries;
    bool md5 = false;
    PatchListTotals totals;
    std::atomic<bool> cancel{true};
    EXPECT_EQ(ParsePatchList("a.pat\tx\t1\tp\nb.pat\tx\t1\tp\n", entries, md5, totals, cancel), kParseCancelled);
    EXPECT_TRUE(entries.empty());

    testsupport::TemporaryDirectory dir;
    // Cleared so that the result below comes from the missing file and not from cancellation.
    cancel = false;
    // A file that cannot be opened gets the same code as malformed content.
    EXPECT_EQ(ParsePatchListFile(dir / "missing.txt", entries, md5, totals, cancel), kListInvalid);
}

// EntryUrl uses the first prefix only for source 'p' and percent-encodes the space. The path
// helpers accept a base with or without a trailing slash, and the installed path drops ".pat".
TEST(PatchPaths, NamesBecomeUrlsAndPaths)
{
    PatchEntry entry;
    std::strcpy(entry.name, "data/a b.pat");
    entry.source = 'p';
    EXPECT_EQ(EntryUrl("http://p/", "http://m/", entry), "http://p/data/a%20b.pat");
    entry.source = 'x';
    EXPECT_EQ(EntryUrl("http://p/", "http://m/", entry), "http://m/data/a%20b.pat") << "anything but 'p' is master";
    EXPECT_EQ(TemporaryPath("/game", entry), "/game/data/a b.pat");
    EXPECT_EQ(InstalledPath("/game/", entry), "/game/data/a b");

    // Only a real ".pat" is stripped; without one the download gets it.
    const struct {
        const char* name;
        std::string temporary, installed;
    } names[] = {
        {"ok.bin.pat", "ok.bin.pat", "ok.bin"},
        {"ok.bin", "ok.bin.pat", "ok.bin"},
        {"data\\okpat", "data/okpat.pat", "data/okpat"},
        {"ok.PAT", "ok.PAT.pat", "ok.PAT"},
        {".pat", ".pat", ""},
        {"data/.pat", "data/.pat", ""},
    };
    for (const auto& n : names) {
        EXPECT_EQ(TemporaryName(n.name), n.temporary) << n.name;
        EXPECT_EQ(InstalledName(n.name), n.installed) << n.name;
        EXPECT_EQ(IsSafeEntryName(n.name), !n.installed.empty()) << n.name;
    }
}
