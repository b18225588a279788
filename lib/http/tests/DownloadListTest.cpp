/*
 * Tests reading tab-separated download lists into entries keyed by their listed name, and checking
 * files on disk against an entry's size and its digest or CRC values.
 */
#include <gtest/gtest.h>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/MD5.h"
#include "http/DownloadList.h"
#include "http/FileCheck.h"
#include "support/TemporaryDirectory.h"

using namespace Mirev::Http;

TEST(DownloadList, ReadsColumnsAndSkipsWhatItCannotUse)
{
    // The CRLF line still parses, the two-column and empty lines are dropped without a report, the
    // second a.pat loses to the first, and skipme is left out because it is in the skip list.
    const std::string list =
        "a.pat\t10\t0123456789ABCDEF0123456789ABCDEF\r\n"
        "two-columns\t5\n"
        "\n"
        "dir\\b.pat\t7\tFEDCBA98765432100123456789ABCDEF\t123\n"
        "a.pat\t99\tSECONDCOPY\n"
        "skipme\t1\tX\n";
    std::map<std::string, DownloadEntry> entries;
    DownloadListReport report;
    ReadDownloadList(list, "http://host/base/", {"skipme"}, entries, report);

    ASSERT_EQ(entries.size(), 2u);
    const DownloadEntry& a = entries.at("a.pat");
    EXPECT_EQ(a.size, 10u) << "the first list naming a file decides";
    EXPECT_EQ(a.md5, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(a.url, "http://host/base/a.pat");
    const DownloadEntry& b = entries.at("dir\\b.pat");
    // The map key keeps the listed backslash while relativePath uses forward slashes.
    EXPECT_EQ(b.relativePath, "dir/b.pat");
    EXPECT_EQ(b.crc, 123u);
    EXPECT_FALSE(report.crcMode);
    EXPECT_TRUE(report.rejected.empty());

    // Reading into the same map and report adds entries; 4294967295 shows the full unsigned 32-bit
    // range is accepted in the CRC column.
    ReadDownloadList("c\t1\tX\t4294967295\t77\n", "u/", {}, entries, report);
    EXPECT_TRUE(report.crcMode) << "a fifth column switches to CRC checks";
    EXPECT_EQ(entries.at("c").crc, 4294967295u);
    EXPECT_EQ(entries.at("c").quickCrc, 77u);
}

TEST(DownloadList, RejectsNamesThatLeaveTheDirectoryAndBadNumbers)
{
    // Each name climbs out with .., is absolute, a UNC or drive path, has an empty or dot segment,
    // ends in a slash, holds a colon, or holds a control character.
    const char* bad[] = {"../evil.pat", "/etc/passwd", "\\\\server\\share\\x", "C:\\x.pat", "a/../../b",
                         "a//b", "./a", "dir/", "x:stream", "esc\x1b[2J.pat", "del\x7f.pat", "bell\a"};
    std::string list;
    for (const char* name : bad)
        list += std::string(name) + "\t1\tX\n";
    list += "good\tten\tX\n";
    list += "fine\t3\tX\n";

    std::map<std::string, DownloadEntry> entries;
    DownloadListReport report;
    ReadDownloadList(list, "u/", {}, entries, report);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.count("fine"));
    // One rejection per bad name plus one for the non-numeric size, reported in list order so the
    // size message comes last.
    EXPECT_EQ(report.rejected.size(), std::size(bad) + 1);
    EXPECT_EQ(report.rejected.back(), "good: the size is not a number");
}

TEST(FileCheck, MatchesBySizeAndDigest)
{
    testsupport::TemporaryDirectory dir;
    const std::string content = testsupport::RandomBytes(70000, 9);
    const std::string path = dir.WriteFile("f.bin", content);

    DownloadEntry entry;
    entry.size = content.size();
    entry.md5 = Mirev::Crypt::MD5::Text(content.data(), content.size());
    entry.crc = Mirev::Crypt::Crc32::Compute(content.data(), content.size());
    // An exact copy passes both the digest check and the CRC check.
    EXPECT_TRUE(FileMatchesEntry(path, entry, false));
    EXPECT_TRUE(FileMatchesEntry(path, entry, true));

    DownloadEntry lower = entry;
    for (char& c : lower.md5)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(FileMatchesEntry(path, lower, false)) << "a lower-case digest is the same digest";

    DownloadEntry longer = entry;
    longer.size += 1;
    EXPECT_FALSE(FileMatchesEntry(path, longer, false));
    EXPECT_FALSE(FileMatchesEntry(dir / "missing", entry, false));
}

TEST(FileCheck, ArchivesAreCheckedByTheirFirst16KiBInCrcMode)
{
    testsupport::TemporaryDirectory dir;
    // The "ICE\0" head makes the file an archive, so in CRC mode only quickCrc over its first
    // 16384 bytes is compared.
    std::string archive = std::string("ICE\0", 4) + testsupport::RandomBytes(40000, 4);
    const std::string path = dir.WriteFile("data.ice", archive);

    DownloadEntry entry;
    entry.size = archive.size();
    entry.quickCrc = Mirev::Crypt::Crc32::Compute(archive.data(), 16384);
    entry.crc = 1;  // wrong on purpose: only the quick value counts
    EXPECT_TRUE(FileMatchesEntry(path, entry, true));

    archive[20000] ^= 1;  // beyond the checked head
    dir.WriteFile("data.ice", archive);
    EXPECT_TRUE(FileMatchesEntry(path, entry, true));
    // Byte 100 lies inside the first 16384, so the quick CRC no longer matches.
    archive[100] ^= 1;
    dir.WriteFile("data.ice", archive);
    EXPECT_FALSE(FileMatchesEntry(path, entry, true));
}
