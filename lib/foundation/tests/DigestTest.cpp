/*
 * Checks the MD5, CRC-32 and background MD5 hashers against known test vectors, zlib's crc32 and
 * the md5sum tool. It also checks that feeding input in pieces of any size, including sizes around
 * the 64-byte block and the background threshold, never changes a digest. Further tests cover
 * restarting with Init, reading files through the stream reader, and comparing digest texts
 * without regard to case.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/Crypt/BackgroundMD5.h"
#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/DigestText.h"
#include "foundation/Crypt/MD5.h"
#include "foundation/Stream/BinaryFileReader.h"
#include "support/TemporaryDirectory.h"

using Mirev::Crypt::BackgroundMD5;
using Mirev::Crypt::Crc32;
using Mirev::Crypt::MD5;

namespace {

std::string Md5Of(const std::string& s)
{
    return MD5::Text(s.data(), s.size());
}

// zlib's crc32 started from 0 is the reference every CRC here is checked against.
uint32_t ZlibCrc(const std::string& s)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Pieces of random sizes, small ones around the 64-byte block and large ones.
std::vector<std::size_t> RandomPieces(std::size_t total, unsigned seed)
{
    // Seeded, so a failing seed reproduces the same piece sizes.
    std::mt19937 generator(seed);
    std::uniform_int_distribution<std::size_t> small(0, 130), large(0, 70000);
    std::vector<std::size_t> pieces;
    for (std::size_t used = 0; used < total;) {
        // About one piece in four is large. Zero-length pieces are allowed, so empty updates are
        // exercised too.
        std::size_t n = (generator() % 4 == 0) ? large(generator) : small(generator);
        // The last piece is clipped so that the pieces add up to exactly total.
        n = std::min(n, total - used);
        pieces.push_back(n);
        used += n;
    }
    return pieces;
}

}  // namespace

TEST(MD5, KnownDigests)
{
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Of(c.input), c.digest) << '"' << c.input << '"';
}

TEST(Crc32, KnownValuesAndText)
{
    EXPECT_EQ(Crc32::Compute("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32::Compute("123456789", 9), 3421780262u);
    // An empty input leaves CRC-32 at 0.
    EXPECT_EQ(Crc32::Compute("", 0), 0u);
    EXPECT_EQ(Crc32::Text(0xCBF43926u), "cbf43926");
    EXPECT_EQ(Crc32::Text(0x0000ABCDu), "abcd");  // no leading zeros
    EXPECT_EQ(Crc32::Text(0), "0");
}

TEST(Crc32, MatchesZlibForEveryLengthAndAlignment)
{
    // Covers the byte path, the table path and the folding path with all tails.
    const std::string data = testsupport::RandomBytes(1200, 7);
    // Offsets 0, 3, 6, 9, 12 and 15 shift the data against 8- and 16-byte boundaries. Lengths run
    // from 0 to the end of the data, crossing the 128-byte folding threshold with every tail
    // length.
    for (std::size_t offset = 0; offset < 16; offset += 3)
        for (std::size_t length = 0; length + offset <= data.size(); ++length) {
            const std::string piece = data.substr(offset, length);
            ASSERT_EQ(Crc32::Compute(piece.data(), piece.size()), ZlibCrc(piece))
                << "offset " << offset << " length " << length;
        }
}

TEST(Digests, PiecesOfAnySizeGiveTheSameDigest)
{
    // One mebibyte plus 37 bytes, so the total is not a whole number of blocks.
    const std::string data = testsupport::RandomBytes((1 << 20) + 37, 11);
    const std::string whole = Md5Of(data);
    const uint32_t wholeCrc = Crc32::Compute(data.data(), data.size());
    for (unsigned seed = 1; seed <= 4; ++seed) {
        MD5 md5;
        Crc32 crc;
        std::size_t at = 0;
        for (std::size_t n : RandomPieces(data.size(), seed)) {
            md5.Update(data.data() + at, n);
            crc.Update(data.data() + at, n);
            at += n;
        }
        EXPECT_EQ(MD5::DigestText(md5.Final()), whole) << "seed " << seed;
        EXPECT_EQ(crc.Value(), wholeCrc) << "seed " << seed;
    }
}

// The caller reuses one buffer for every chunk, as a download does, so a
// chunk hashed in the background must not be read from the caller's memory.
TEST(BackgroundMD5, ChunksOfEverySizeGiveTheDigestOfTheWhole)
{
    const std::string data = testsupport::RandomBytes((5 << 20) + 101, 12);
    // A chunk of exactly kBackgroundBytes already goes to the worker, while one byte less is
    // hashed on the caller's thread.
    const std::size_t big = BackgroundMD5::kBackgroundBytes;
    const std::vector<std::vector<std::size_t>> cases{
        {big, big, big - 1, 7, big + 1, 2 << 20},  // background, then small, then background again
        {100, 64, 3},                              // all at once
        {2 << 20, 2 << 20, 2 << 20},               // large only, the last one short
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        BackgroundMD5 md5;
        std::vector<char> buffer;
        std::size_t at = 0;
        for (std::size_t n : cases[i]) {
            // Each piece is clipped to the data left, so a case may run out of data before its
            // list ends; the third case's last chunk comes out short this way.
            n = std::min(n, data.size() - at);
            buffer.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + n));
            md5.Update(buffer.data(), n);
            // Overwriting the buffer right after Update would corrupt a background chunk that
            // still read from it.
            std::fill(buffer.begin(), buffer.end(), '\0');
            at += n;
        }
        // Compared with the digest of the prefix actually fed; the second case, for example, feeds
        // only 100 + 64 + 3 = 167 bytes.
        EXPECT_EQ(MD5::DigestText(md5.Final()), Md5Of(data.substr(0, at))) << "case " << i;
    }
}

TEST(BackgroundMD5, InitDropsAChunkStillBeingHashed)
{
    const std::string data = testsupport::RandomBytes(4 << 20, 13);
    BackgroundMD5 md5;
    md5.Update(data.data(), data.size());
    // Init waits for the chunk started above and then resets, so only "abc" counts.
    md5.Init();
    md5.Update("abc", 3);
    EXPECT_EQ(MD5::DigestText(md5.Final()), "900150983CD24FB0D6963F7D28E17F72");
    // Destroyed with a chunk in progress: waits for it instead of crashing.
    BackgroundMD5 left;
    // The destructor must join the worker before the object's members go away.
    left.Update(data.data(), data.size());
}

TEST(MD5, InitRestartsAfterFinal)
{
    MD5 md5;
    md5.Update("garbage", 7);
    // The digest is discarded; Final leaves padded state that only Init clears.
    md5.Final();
    md5.Init();
    md5.Update("abc", 3);
    EXPECT_EQ(MD5::DigestText(md5.Final()), "900150983CD24FB0D6963F7D28E17F72");
}

// Files of odd sizes read through the stream reader, checked against md5sum
// and zlib.
TEST(Digests, MatchMd5sumAndZlibOnFiles)
{
    testsupport::TemporaryDirectory dir;
    // The sizes sit around the padding edge (55, 56, 63, 64, 65) and also include large files. The
    // largest, just over 300 MiB, spans the 3 MiB chunk about a hundred times.
    const std::size_t sizes[] = {0, 1, 55, 56, 63, 64, 65, 4095, (1u << 20) + 3, (300u << 20) + 13};
    std::vector<char> chunk(3u << 20);
    for (std::size_t size : sizes) {
        const std::string path =
            dir.WriteFile("f" + std::to_string(size), testsupport::RandomBytes(size, static_cast<unsigned>(size)));
        Mirev::Stream::Win32::BinaryFileReader reader(path);
        ASSERT_EQ(reader.GetSize(), size);
        MD5 md5;
        Crc32 crc;
        // Called with a null buffer, crc32 returns the starting value to chain from.
        uLong zlibCrc = crc32(0L, Z_NULL, 0);
        for (std::size_t done = 0; done < size;) {
            // Each chunk is one byte short of 3 MiB, so chunk edges fall off the block boundaries.
            const std::size_t n = std::min(chunk.size() - 1, size - done);  // odd chunk size
            ASSERT_EQ(reader.ReadAll(chunk.data(), n), Mirev::Stream::kStreamDone);
            md5.Update(chunk.data(), n);
            crc.Update(chunk.data(), n);
            zlibCrc = crc32(zlibCrc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(n));
            done += n;
        }

        std::string md5sum(32, '\0');
        // md5sum prints the lowercase hex digest first. Only those 32 characters are read, and
        // they are then folded to upper case to match DigestText.
        FILE* pipe = ::popen(("md5sum '" + path + "'").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        ASSERT_EQ(std::fread(md5sum.data(), 1, 32, pipe), 32u);
        ::pclose(pipe);
        for (char& c : md5sum)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

        EXPECT_EQ(MD5::DigestText(md5.Final()), md5sum) << "size " << size;
        EXPECT_EQ(crc.Value(), static_cast<uint32_t>(zlibCrc)) << "size " << size;
        // Each file is deleted as soon as it has been checked, so at most one large file is on
        // disk at a time.
        std::remove(path.c_str());
    }
}

TEST(Digests, DigestTextsCompareWithoutRegardToCase)
{
    const std::string upper = Md5Of("abc");  // 900150983CD24FB0D6963F7D28E17F72
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {upper, true},
        {"900150983cd24fb0d6963f7d28e17f72", true},
        {"900150983Cd24FB0d6963f7D28e17F72", true},
        {"900150983CD24FB0D6963F7D28E17F73", false},  // one digit off
        {"900150983CD24FB0D6963F7D28E17F7", false},   // one short
        {upper + "0", false},
        {"", false},
        {"\x19" "00150983CD24FB0D6963F7D28E17F72", false},  // only letters fold, not bit 0x20 of any byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mirev::Crypt::SameDigestText(upper, c.other), c.same) << c.other;
        // Both argument orders are checked, so the comparison must be symmetric.
        EXPECT_EQ(Mirev::Crypt::SameDigestText(c.other, upper), c.same) << c.other;
    }
}
