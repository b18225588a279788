#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Error.h"
#include "platform/File.h"
#include "support/TemporaryDirectory.h"

using platform::File;

TEST(File, ReadsAndWritesAtExplicitOffsets)
{
    testsupport::TemporaryDirectory dir;
    const std::string path = dir / "data";
    File file = File::Open(path, File::Mode::ReadWriteCreate);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.WriteAt("world", 5, 6));
    ASSERT_TRUE(file.WriteAt("hello ", 6, 0));
    EXPECT_EQ(file.Size(), 11u);

    char buffer[16] = {};
    EXPECT_EQ(file.ReadAt(buffer, 5, 6), 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(file.ReadAt(buffer, 16, 8), 3) << "short read at the end";
    EXPECT_EQ(file.ReadAt(buffer, 4, 100), 0);

    ASSERT_TRUE(file.Resize(4));
    EXPECT_EQ(file.Size(), 4u);
    EXPECT_TRUE(file.Flush());

    File reopened = File::Open(path, File::Mode::ReadWriteCreate);
    EXPECT_EQ(reopened.Size(), 4u) << "opening for read and write never empties";
    File truncated = File::Open(path, File::Mode::CreateTruncate);
    EXPECT_EQ(truncated.Size(), 0u);
}

TEST(File, OpenFailuresSetTheLastError)
{
    testsupport::TemporaryDirectory dir;
    EXPECT_FALSE(File::Open(dir / "missing", File::Mode::ReadExisting).IsOpen());
    EXPECT_EQ(platform::LastError(), ENOENT);
    EXPECT_FALSE(File::Open(dir.Path(), File::Mode::ReadExisting).IsOpen()) << "a directory is no file";
    EXPECT_EQ(platform::LastError(), EISDIR);
    EXPECT_FALSE(platform::ErrorText(ENOENT).empty());
}

TEST(File, MovedHandleKeepsTheFileOpen)
{
    testsupport::TemporaryDirectory dir;
    File first = File::Open(dir / "moved", File::Mode::ReadWriteCreate);
    File second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.WriteAt("x", 1, 0));
}
