// Archives written by cmake (the build's bundle step) and by GNU tar, and the
// same archives damaged.

#include <gtest/gtest.h>

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>

#include "host/TarArchive.h"
#include "hosttest/TarFile.h"
#include "support/TemporaryDirectory.h"

using testsupport::TemporaryDirectory;

namespace {

// Names longer than the header's name field go into its prefix field; sizes
// on and just past a block's end test the padding.
const std::map<std::string, std::string> kFiles = {
    {"texts.txt", "129\tError\n"},
    {"bitmaps/291.png", testsupport::RandomBytes(512, 1)},
    {"bitmaps/292.png", testsupport::RandomBytes(513, 2)},
    {"empty", ""},
    {std::string(60, 'd') + "/" + std::string(60, 'e') + "/long name.txt", "far down"},
};

// `bytes` with the first header's checksum made right again.
std::string Rechecksummed(std::string bytes)
{
    // The checksum is taken over the 512-byte header with its own eight bytes, from offset 148,
    // counted as spaces.
    std::fill_n(bytes.begin() + 148, 8, ' ');
    unsigned sum = 0;
    for (size_t i = 0; i < 512; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    // Six zero-padded octal digits. Together with the NUL and the space left at byte 155, they
    // fill the eight-byte field.
    const std::string field = (std::ostringstream() << std::oct << std::setw(6) << std::setfill('0') << sum).str();
    bytes.replace(148, 7, field + '\0');
    return bytes;
}

}  // namespace

TEST(TarArchive, ReadsTheFilesTheToolsWriteAndSkipsTheirFolders)
{
    // Both tools must give exactly kFiles: folder entries are dropped, and the empty file, the
    // 512- and 513-byte sizes and the prefix-split long name all come out unchanged.
    for (const TarTool tool : {TarTool::CMake, TarTool::GnuTar}) {
        SCOPED_TRACE(tool == TarTool::CMake ? "cmake" : "tar");
        TemporaryDirectory directory;
        const std::string bytes = TarFile(directory, kFiles, tool);
        EXPECT_TRUE(TarArchive::LooksLikeArchive(bytes));
        const auto archive = TarArchive::Parse(bytes);
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->Files(), kFiles);
    }
}

TEST(TarArchive, RefusesDamagedAndShortenedArchives)
{
    TemporaryDirectory directory;
    // 700 bytes fill one header block and two data blocks (1024 bytes after padding) before the
    // end blocks.
    const std::string good = TarFile(directory, {{"texts.txt", std::string(700, 't')}});
    ASSERT_TRUE(TarArchive::Parse(good));
    // The untouched archive must still parse after rechecksumming, so the failures below come from
    // the damage and not from the helper.
    ASSERT_TRUE(TarArchive::Parse(Rechecksummed(good)));
    // The size field holds eleven octal digits.
    const auto sized = [&good](const std::string& digits) {
        // Bytes 124 to 134 are the size digits; the field's last byte is kept from the original.
        return Rechecksummed(good.substr(0, 124) + digits + good.substr(135));
    };
    std::string renamed = good;
    // The name changes but the checksum does not, so the header no longer matches its sum.
    renamed[0] = 'T';
    const struct {
        const char* why;
        std::string bytes;
    } damaged[] = {
        {"a name changed after the checksum was taken", renamed},
        {"a size that is no octal number", sized("0000000129x")},
        {"a size past the archive's end", sized("77777777777")},
        {"cut inside the file", good.substr(0, 512 + 600)},
        {"cut before the end blocks", good.substr(0, 512 + 1024)},
        {"a header cut short", good.substr(0, 300)},
    };
    for (const auto& test : damaged) {
        SCOPED_TRACE(test.why);
        EXPECT_FALSE(TarArchive::Parse(test.bytes));
    }
}

TEST(TarArchive, NamesLongerThanTheHeaderHoldsAreRefused)
{
    for (const TarTool tool : {TarTool::CMake, TarTool::GnuTarGnuFormat}) {
        SCOPED_TRACE(tool == TarTool::CMake ? "cmake" : "tar");
        TemporaryDirectory directory;
        // A 124-character name without '/' cannot be split into prefix and name, so the tool must
        // record it outside the plain header.
        const std::string bytes = TarFile(directory, {{std::string(120, 'n') + ".png", "image"}}, tool);
        EXPECT_TRUE(TarArchive::LooksLikeArchive(bytes));
        // LooksLikeArchive still accepts the bytes, so the refusal comes from Parse and not from
        // detection.
        EXPECT_FALSE(TarArchive::Parse(bytes));
    }
}

TEST(TarArchive, TextsAreNoArchive)
{
    EXPECT_FALSE(TarArchive::LooksLikeArchive("129\tError\n"));
    // Two blocks of text carry no valid header, so they are not taken for an archive.
    EXPECT_FALSE(TarArchive::LooksLikeArchive(std::string(1024, 't')));
    EXPECT_FALSE(TarArchive::LooksLikeArchive(""));
}
