/*
 * SharedMemory::Open maps a named block kept in a file under $XDG_RUNTIME_DIR/zarn/<name>.shm, and
 * these tests check it from outside. A new block is zero-filled, mode 0600 and exactly the size
 * asked for. Each Open maps the block at its own address, yet the bytes are shared with every
 * other opener, including another process. An existing file that is smaller grows with zeros, and
 * a larger one keeps its length. A zero size, a name with path parts and a file owned by another
 * user are refused, with the reason read through LastError.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/Error.h"
#include "platform/SharedMemory.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using platform::SharedMemory;
using testsupport::ReadWholeFile;

namespace {

constexpr const char* kName = "zarn_OpenIDManager_key";
// Four bytes past 16384, so writing the last byte checks that the mapping also covers a partly
// used final 4096-byte page.
constexpr size_t kSize = 16388;

class SharedMemoryTest : public ::testing::Test {
protected:
    // Every block file lands under this temporary folder, at the path BlockFile builds, and goes
    // away with it.
    SharedMemoryTest() { environment_.Set("XDG_RUNTIME_DIR", runtime_.Path()); }

    std::string BlockFile() const { return runtime_ / (std::string("zarn/") + kName + ".shm"); }

    testsupport::TemporaryDirectory runtime_;
    testsupport::ScopedEnvironment environment_;
};

bool AllZero(const SharedMemory& memory)
{
    const char* data = static_cast<const char*>(memory.Data());
    return std::all_of(data, data + memory.Size(), [](char c) { return c == 0; });
}

}  // namespace

TEST_F(SharedMemoryTest, NewBlockIsZeroFilledPrivateAndSeenByEveryOpener)
{
    const auto first = SharedMemory::Open(kName, kSize);
    ASSERT_TRUE(first) << platform::ErrorText(platform::LastError());
    EXPECT_EQ(first->Size(), kSize);
    EXPECT_TRUE(AllZero(*first));

    struct stat info {};
    ASSERT_EQ(::stat(BlockFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(static_cast<size_t>(info.st_size), kSize);

    const auto second = SharedMemory::Open(kName, kSize);
    ASSERT_TRUE(second);
    // The two opens map at different addresses, so seeing the same bytes proves that both map one
    // block rather than hand back one pointer.
    EXPECT_NE(second->Data(), first->Data());
    char* written = static_cast<char*>(first->Data());
    std::strcpy(written, "token");
    written[kSize - 1] = 'z';
    const char* seen = static_cast<const char*>(second->Data());
    EXPECT_STREQ(seen, "token");
    EXPECT_EQ(seen[kSize - 1], 'z') << "the whole block is shared, up to its last byte";
}

TEST_F(SharedMemoryTest, AnotherProcessSeesOurWritesAndWeSeeItsWrites)
{
    const auto memory = SharedMemory::Open(kName, kSize);
    ASSERT_TRUE(memory);
    std::strcpy(static_cast<char*>(memory->Data()), "from the test");

    // The peer prints the string it finds at the start of the block and writes "from the peer" at
    // kSize / 2, which is byte 8194.
    const auto peer =
        testsupport::ChildProcess::Run({PLATFORM_PEER_PATH, "shared-memory", kName, std::to_string(kSize)});
    ASSERT_EQ(peer.exitCode, 0) << peer.err;
    EXPECT_EQ(peer.out, "from the test");
    EXPECT_STREQ(static_cast<const char*>(memory->Data()) + kSize / 2, "from the peer");
}

TEST_F(SharedMemoryTest, ExistingBlockGrowsWhenSmallerAndIsNeverShrunk)
{
    const struct {
        size_t existing;
        size_t fileSizeAfter;
    } cases[] = {
        {10, kSize},
        {kSize + 4096, kSize + 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        // Opening once creates the zarn folder, so the block file can then be overwritten with
        // c.existing random bytes.
        ASSERT_TRUE(SharedMemory::Open(kName, 1)) << "makes the folder";
        const std::string content = testsupport::RandomBytes(c.existing, 7);
        runtime_.WriteFile(std::string("zarn/") + kName + ".shm", content);

        const auto memory = SharedMemory::Open(kName, kSize);
        ASSERT_TRUE(memory);
        EXPECT_EQ(std::filesystem::file_size(BlockFile()), c.fileSizeAfter);
        // With 10 bytes existing, only those 10 are kept and the rest of the mapping is zero; with
        // kSize + 4096, all kSize mapped bytes match and the file keeps its longer length.
        const size_t kept = std::min(c.existing, kSize);
        EXPECT_EQ(std::string(static_cast<const char*>(memory->Data()), kept), content.substr(0, kept));
        const char* data = static_cast<const char*>(memory->Data());
        EXPECT_TRUE(std::all_of(data + kept, data + kSize, [](char b) { return b == 0; })) << "growth is zeros";
    }
}

TEST_F(SharedMemoryTest, RefusesWhatItCannotShareSafely)
{
    EXPECT_FALSE(SharedMemory::Open(kName, 0));
    EXPECT_EQ(platform::LastError(), EINVAL);
    EXPECT_FALSE(SharedMemory::Open("../elsewhere", kSize));
    EXPECT_EQ(platform::LastError(), EINVAL);

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user takes root";
    ASSERT_TRUE(SharedMemory::Open(kName, kSize));
    ASSERT_EQ(::chown(BlockFile().c_str(), 65534, 65534), 0);
    EXPECT_FALSE(SharedMemory::Open(kName, kSize)) << "a block another user made could be read by that user";
    EXPECT_EQ(platform::LastError(), EACCES);
}
