/*
 * Tests File, a handle reading and writing at explicit offsets with no file position:
 * ReadWriteCreate keeps existing content, CreateTruncate empties it, and ReadExisting fails on a
 * missing name or a directory, setting LastError. A moved-from handle is closed while the new one
 * keeps the file. ReadWholeFile and ReadFirstLine give nullopt on failure, and the first line ends
 * at the first '\n', dropping one '\r' just before it. New files get 0600 only inside a folder
 * that grants group and others nothing; an existing file keeps its mode.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/FileContent.h"
#include "support/TemporaryDirectory.h"

using platform::File;

TEST(File, ReadsAndWritesAtExplicitOffsets)
{
    testsupport::TemporaryDirectory dir;
    const std::string path = dir / "data";
    File file = File::Open(path, File::Mode::ReadWriteCreate);
    ASSERT_TRUE(file.IsOpen());
    // Writing at offset 6 first leaves a gap that the next write fills, so the size comes from the
    // highest end, 6 + 5 = 11.
    ASSERT_TRUE(file.WriteAt("world", 5, 6));
    ASSERT_TRUE(file.WriteAt("hello ", 6, 0));
    EXPECT_EQ(file.Size(), 11u);

    char buffer[16] = {};
    EXPECT_EQ(file.ReadAt(buffer, 5, 6), 5);
    EXPECT_EQ(std::string(buffer, 5), "world");
    // From offset 8 of an 11-byte file only 3 bytes remain, whatever the buffer size.
    EXPECT_EQ(file.ReadAt(buffer, 16, 8), 3) << "short read at the end";
    // Reading past the end returns 0.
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

TEST(File, ReadsWholeFilesAndFirstLines)
{
    testsupport::TemporaryDirectory dir;
    // Longer than one read, so a line ending late is still found.
    const std::string longLine(40000, 'x');
    const struct {
        std::string content;
        std::string firstLine;
    } cases[] = {
        {"1.0.4\r\nna\r\n", "1.0.4"},
        {"1.0.4", "1.0.4"},
        {"", ""},
        {"\n\nsecond", ""},
        {"a\rb\n", "a\rb"},
        {std::string("nul\0inside\n", 11), std::string("nul\0inside", 10)},
        {longLine + "\r\nrest", longLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 20));
        const std::string path = dir / "text";
        File file = File::Open(path, File::Mode::CreateTruncate);
        ASSERT_TRUE(file.WriteAt(c.content.data(), c.content.size(), 0));
        file.Close();
        EXPECT_EQ(platform::ReadWholeFile(path), c.content);
        EXPECT_EQ(platform::ReadFirstLine(path), c.firstLine);
    }

    EXPECT_EQ(platform::ReadWholeFile(dir / "missing"), std::nullopt);
    EXPECT_EQ(platform::LastError(), ENOENT);
    EXPECT_EQ(platform::ReadFirstLine(dir / "missing"), std::nullopt);
    EXPECT_EQ(platform::ReadFirstLine(dir.Path()), std::nullopt) << "a directory is no file";
}

// Downloads and saved files in the data folder (0700) must not be readable by
// other users once the folder is opened up; files in the game's folder stay
// readable for everyone, as the game needs them.
TEST(File, NewFilesAreClosedToOthersOnlyInAFolderClosedToThem)
{
    testsupport::TemporaryDirectory dir;
    const struct {
        std::filesystem::perms folder;
        unsigned created;
    } cases[] = {
        {std::filesystem::perms(0700), 0600},
        {std::filesystem::perms(0755), 0644},
        {std::filesystem::perms(0750), 0644},
    };
    // A fixed umask of 022 makes the expected 0644 independent of the runner's umask; the old one
    // is restored at the end.
    const mode_t umask = ::umask(022);
    for (const auto& c : cases) {
        for (const File::Mode mode : {File::Mode::CreateTruncate, File::Mode::ReadWriteCreate}) {
            SCOPED_TRACE(testing::Message() << std::oct << static_cast<unsigned>(c.folder) << " mode "
                                            << static_cast<int>(mode));
            const std::string folder = dir / "folder";
            // The folder is recreated each round, so "new" is always a new file.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directory(folder);
            std::filesystem::permissions(folder, c.folder);
            ASSERT_TRUE(File::Open(folder + "/new", mode).IsOpen());
            struct stat info {};
            ASSERT_EQ(::stat((folder + "/new").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, c.created);
        }
    }
    // A file that is there keeps its mode.
    dir.WriteFile("folder/kept", "x");
    std::filesystem::permissions(dir / "folder/kept", std::filesystem::perms(0640));
    std::filesystem::permissions(dir / "folder", std::filesystem::perms(0700));
    // Truncating an existing file in the closed 0700 folder still keeps its 0640.
    ASSERT_TRUE(File::Open(dir / "folder/kept", File::Mode::CreateTruncate).IsOpen());
    EXPECT_EQ(std::filesystem::status(dir / "folder/kept").permissions(), std::filesystem::perms(0640));
    ::umask(umask);
}
