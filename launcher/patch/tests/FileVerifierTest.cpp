/*
 * Tests a verifier that checks an installed file against a patch entry, first by size and then by
 * an MD5 or CRC32 digest text. The verifier can be run to completion with RunToEnd, or driven step
 * by step through Begin, Step and Cancel. Each test writes known content into a temporary
 * directory and builds a matching entry with the local helper. It then checks the verdict, the
 * result code and how many bytes were read. A step can be capped at the bytes already written, so
 * a file can be checked while it is still being filled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/MD5.h"
#include "patch/FileVerifier.h"
#include "support/TemporaryDirectory.h"

using namespace Vorn;

namespace {

// Builds an entry whose size and digest text match content. The digest is the MD5 text when md5 is
// set, otherwise the CRC32 value turned to text. Both strings are copied with strcpy, so the
// destination must have room for them.
PatchEntry EntryFor(const std::string& name, const std::string& content, bool md5)
{
    PatchEntry entry;
    std::strcpy(entry.name, name.c_str());
    entry.size = static_cast<int32_t>(content.size());
    const std::string hash = md5 ? Mirev::Crypt::MD5::Text(content.data(), content.size())
                                 : Mirev::Crypt::Crc32::Text(Mirev::Crypt::Crc32::Compute(content.data(), content.size()));
    std::strcpy(entry.hash, hash.c_str());
    return entry;
}

}  // namespace

TEST(FileVerifier, ChecksSizeThenDigestOfTheInstalledFile)
{
    testsupport::TemporaryDirectory base;
    // 5 MiB plus 11 bytes read 1 MiB at a time gives five full steps and one of 11 bytes, so a
    // partial last block is exercised.
    const std::string content = testsupport::RandomBytes(5 * 1024 * 1024 + 11, 5);
    base.WriteFile("data/file.bin", content);

    for (bool md5 : {true, false}) {
        PatchEntry entry = EntryFor("data/file.bin.pat", content, md5);
        // The arguments after the entry are the digest kind, the bytes per step, no explicit path,
        // and the base directory. With these, the entry name data/file.bin.pat resolves to
        // data/file.bin.
        FileVerifier good(entry, md5, 1 << 20, std::nullopt, base.Path());
        EXPECT_EQ(good.RunToEnd(), FileVerifier::kGood) << md5;
        // A good verdict is reached only after every byte of the file has been read.
        EXPECT_EQ(good.BytesProcessed(), content.size());

        PatchEntry wrongCase = entry;
        // MD5 text is lowered and CRC32 text raised. If that leaves the text unchanged, the case
        // check is skipped because it would prove nothing.
        for (char* c = wrongCase.hash; *c; ++c)
            *c = static_cast<char>(md5 ? std::tolower(*c) : std::toupper(*c));
        if (std::strcmp(wrongCase.hash, entry.hash) != 0) {
            FileVerifier otherCase(wrongCase, md5, 1 << 20, std::nullopt, base.Path());
            EXPECT_EQ(otherCase.RunToEnd(), FileVerifier::kGood) << "letter case does not matter in a digest text";
        }
        PatchEntry wrong = entry;
        // Replaces the first character with a different hex digit. The length stays the same, so
        // only the digest comparison can reject it.
        wrong.hash[0] = wrong.hash[0] == '0' ? '1' : '0';
        FileVerifier mismatch(wrong, md5, 1 << 20, std::nullopt, base.Path());
        EXPECT_EQ(mismatch.RunToEnd(), FileVerifier::kNotGood);
        EXPECT_EQ(mismatch.GetCode(), FileVerifier::kMismatch);
    }

    PatchEntry longer = EntryFor("data/file.bin.pat", content, true);
    // The expected size now exceeds the file on disk by one byte.
    longer.size += 1;
    FileVerifier shortFile(longer, true, 1 << 20, std::nullopt, base.Path());
    EXPECT_EQ(shortFile.RunToEnd(), FileVerifier::kNotGood);
    EXPECT_EQ(shortFile.BytesProcessed(), 0u) << "a wrong size is decided without reading";

    FileVerifier missing(EntryFor("data/none.bin.pat", content, true), true, 1 << 20, std::nullopt, base.Path());
    EXPECT_EQ(missing.RunToEnd(), FileVerifier::kNotGood);
    EXPECT_EQ(missing.GetCode(), FileVerifier::kMismatch) << "missing is not a read error";

    // The explicit relative path is used in place of the entry name, which names no existing file.
    FileVerifier byPath(EntryFor("other.pat", content, true), true, 1 << 20, "data/file.bin", base.Path());
    EXPECT_EQ(byPath.RunToEnd(), FileVerifier::kGood);
}

TEST(FileVerifier, CancelStopsBetweenSteps)
{
    testsupport::TemporaryDirectory base;
    const std::string content = testsupport::RandomBytes(3 << 20, 6);
    base.WriteFile("big", content);
    // With 3 MiB of content and 1 MiB steps, the Step before Cancel reads exactly one block. The
    // Step after it reads nothing and settles the state.
    FileVerifier verifier(EntryFor("big.pat", content, true), true, 1 << 20, std::nullopt, base.Path());
    verifier.Begin();
    verifier.Step();
    verifier.Cancel();
    verifier.Step();
    EXPECT_EQ(verifier.GetState(), FileVerifier::kCancelled);
    EXPECT_EQ(verifier.GetCode(), FileVerifier::kCodeCancelled);
    EXPECT_EQ(verifier.BytesProcessed(), 1u << 20);
}

// A split download is hashed while its ranges still arrive: only bytes below
// `available` may be read, and the verdict must be the one a check of the
// finished file gives.
TEST(FileVerifier, FileStillBeingWrittenIsCheckedAsFarAsItGoes)
{
    testsupport::TemporaryDirectory base;
    const std::string content = testsupport::RandomBytes(3 * 1024 * 1024 + 5, 7);
    // The file starts at full size but all zero bytes. Its size check passes, yet any read beyond
    // the available bound would see wrong data and spoil the digest.
    const std::string path = base.WriteFile("growing", std::string(content.size(), '\0'));
    const PatchEntry entry = EntryFor("growing.pat", content, true);

    FileVerifier verifier(entry, true, 1 << 20, "growing", base.Path());
    verifier.Begin();
    verifier.Step(0);
    EXPECT_EQ(verifier.Offset(), 0u) << "nothing is available yet";

    // The file fills in order in uneven pieces; each step reads what is there.
    uint64_t written = 0;
    // Traced: written becomes 100, then 1048676, then 1748676, and finally min(3145733, 1748676 +
    // 3145728) = 3145733. The last piece is thus clipped to the end of the content.
    for (uint64_t piece : {100u, 1u << 20, 700000u, 3u << 20}) {
        const uint64_t end = std::min<uint64_t>(content.size(), written + piece);
        {
            std::FILE* file = std::fopen(path.c_str(), "r+b");
            ASSERT_NE(file, nullptr);
            // "r+b" keeps the existing bytes and writes this piece in place at its own offset.
            std::fseek(file, static_cast<long>(written), SEEK_SET);
            std::fwrite(content.data() + written, 1, end - written, file);
            std::fclose(file);
        }
        written = end;
        // Steps until the verifier has read everything written so far or has stopped. A step reads
        // at most one block and never beyond written.
        while (verifier.GetState() == FileVerifier::kRunning && verifier.Offset() < written)
            verifier.Step(written);
        // After the final piece the verifier may already have finished, so the running state is
        // checked only for the intermediate pieces.
        if (written < content.size()) {
            EXPECT_EQ(verifier.Offset(), written);
            EXPECT_EQ(verifier.GetState(), FileVerifier::kRunning);
        }
    }
    EXPECT_EQ(verifier.GetState(), FileVerifier::kGood);

    // The same file grown by a byte after the size check is not the entry.
    FileVerifier grown(entry, true, 1 << 20, "growing", base.Path());
    // Begin runs while the size is still right; the byte is appended afterwards. The bytes hashed
    // up to content.size() match the entry, so only a later look at the size can produce the
    // expected mismatch.
    grown.Begin();
    {
        std::FILE* file = std::fopen(path.c_str(), "ab");
        ASSERT_NE(file, nullptr);
        std::fputc('x', file);
        std::fclose(file);
    }
    while (grown.GetState() == FileVerifier::kRunning)
        grown.Step(content.size());
    EXPECT_EQ(grown.GetState(), FileVerifier::kNotGood);
    EXPECT_EQ(grown.GetCode(), FileVerifier::kMismatch);
}
