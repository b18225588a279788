/*
 * Tests a second verifier with the same interface and the same entry helper, stepping 1 MiB at a
 * time over a 5 MiB file. Unlike the file verifier tests, a digest text that differs only in
 * letter case is expected to fail as a mismatch. The explicit path here is built from the base
 * directory rather than given as a relative path.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Crypt/Crc32.h"
#include "foundation/Crypt/MD5.h"
#include "patch/PatchCrc32.h"
#include "support/TemporaryDirectory.h"

using namespace Vorn;

namespace {

// Builds an entry whose size and digest text match content, using MD5 text or CRC32 text according
// to md5.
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

TEST(PatchCrc32, ChecksSizeThenDigestOfTheInstalledFile)
{
    testsupport::TemporaryDirectory base;
    const std::string content = testsupport::RandomBytes(5 * 1024 * 1024 + 11, 5);
    base.WriteFile("data/file.bin", content);

    for (bool md5 : {true, false}) {
        PatchEntry entry = EntryFor("data/file.bin.pat", content, md5);
        PatchCrc32 good(entry, md5, 1 << 20, std::nullopt, base.Path());
        EXPECT_EQ(good.RunToEnd(), PatchCrc32::kGood) << md5;
        EXPECT_EQ(good.BytesProcessed(), content.size());

        PatchEntry wrongCase = entry;
        // MD5 text is lowered and CRC32 text raised. The mismatch is asserted only when this
        // changed at least one letter.
        for (char* c = wrongCase.hash; *c; ++c)
            *c = static_cast<char>(md5 ? std::tolower(*c) : std::toupper(*c));
        if (std::strcmp(wrongCase.hash, entry.hash) != 0) {
            PatchCrc32 mismatch(wrongCase, md5, 1 << 20, std::nullopt, base.Path());
            EXPECT_EQ(mismatch.RunToEnd(), PatchCrc32::kNotGood) << "digest texts compare exactly";
            EXPECT_EQ(mismatch.GetCode(), PatchCrc32::kMismatch);
        }
    }

    PatchEntry longer = EntryFor("data/file.bin.pat", content, true);
    // The expected size exceeds the file's by one byte, so the size check alone decides.
    longer.size += 1;
    PatchCrc32 shortFile(longer, true, 1 << 20, std::nullopt, base.Path());
    EXPECT_EQ(shortFile.RunToEnd(), PatchCrc32::kNotGood);
    EXPECT_EQ(shortFile.BytesProcessed(), 0u) << "a wrong size is decided without reading";

    // No data/none.bin exists under the base directory.
    PatchCrc32 missing(EntryFor("data/none.bin.pat", content, true), true, 1 << 20, std::nullopt, base.Path());
    EXPECT_EQ(missing.RunToEnd(), PatchCrc32::kNotGood);
    EXPECT_EQ(missing.GetCode(), PatchCrc32::kMismatch) << "missing is not a read error";

    // Joins the base directory and the relative name into one path string for the explicit-path
    // case.
    const std::string explicitPath = base / "data/file.bin";
    PatchCrc32 byPath(EntryFor("other.pat", content, true), true, 1 << 20, explicitPath, base.Path());
    EXPECT_EQ(byPath.RunToEnd(), PatchCrc32::kGood);
}

TEST(PatchCrc32, CancelStopsBetweenSteps)
{
    testsupport::TemporaryDirectory base;
    const std::string content = testsupport::RandomBytes(3 << 20, 6);
    base.WriteFile("big", content);
    // With 3 MiB of content and 1 MiB steps, exactly one block is read before Cancel. The Step
    // after Cancel reads nothing more.
    PatchCrc32 verifier(EntryFor("big.pat", content, true), true, 1 << 20, std::nullopt, base.Path());
    verifier.Begin();
    verifier.Step();
    verifier.Cancel();
    verifier.Step();
    EXPECT_EQ(verifier.GetState(), PatchCrc32::kCancelled);
    EXPECT_EQ(verifier.GetCode(), PatchCrc32::kCodeCancelled);
    EXPECT_EQ(verifier.BytesProcessed(), 1u << 20);
}
