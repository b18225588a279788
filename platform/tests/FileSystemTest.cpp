/*
 * Tests the file system helpers: JoinPath puts exactly one slash between its parts, and
 * IsAbsolutePath is true only for a leading slash. RenameReplace moves a file over another, also
 * across file systems, leaving the target as it was on failure. CopyFile keeps the mode bits and,
 * when asked, fails with EEXIST rather than overwrite. CreateDirectories accepts an existing tree
 * but fails below a file, and FileSize and RemoveFile fail on anything not a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "support/TemporaryDirectory.h"

using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

TEST(FileSystem, JoinPath)
{
    const struct {
        const char* directory;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/game", "data/a.pak", "/game/data/a.pak"},
        {"/game/", "a", "/game/a"},
        {"/game/", "/a", "/game/a"},
        {"", "a", "a"},
    };
    // A trailing slash on the directory and a leading slash on the name collapse to one, and an
    // empty directory leaves the name alone.
    for (const auto& c : cases)
        EXPECT_EQ(platform::JoinPath(c.directory, c.name), c.joined);
    EXPECT_TRUE(platform::IsAbsolutePath("/x"));
    EXPECT_FALSE(platform::IsAbsolutePath("x/y"));
    EXPECT_FALSE(platform::IsAbsolutePath(""));
}

TEST(FileSystem, RenameReplaceSwapsContentInOneStep)
{
    TemporaryDirectory dir;
    const std::string from = dir.WriteFile("new.pat", "new");
    const std::string to = dir.WriteFile("installed", "old");
    ASSERT_TRUE(platform::RenameReplace(from, to));
    EXPECT_EQ(ReadWholeFile(to), "new");
    EXPECT_FALSE(platform::FileExists(from));

    // A failed rename sets ENOENT and keeps the target's content.
    EXPECT_FALSE(platform::RenameReplace(dir / "missing", to));
    EXPECT_EQ(platform::LastError(), ENOENT);
    EXPECT_EQ(ReadWholeFile(to), "new");
}

TEST(FileSystem, RenameReplaceAcrossFileSystems)
{
    // /dev/shm is a tmpfs on Linux; skip where it shares the temp folder's device.
    struct stat shm {}, tmp {};
    TemporaryDirectory dir;
    // The test needs /dev/shm and the temporary folder on different devices; otherwise it skips.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.Path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system here";
    // The process id keeps parallel runs from sharing the source name.
    const std::string from = "/dev/shm/zarn-rename-" + std::to_string(::getpid());
    {
        // The unnamed stream is destroyed at the end of this statement, so the file is written and
        // closed before the rename.
        std::ofstream(from) << "crossed";
    }
    const std::string to = dir.WriteFile("target", "old");
    ASSERT_TRUE(platform::RenameReplace(from, to));
    EXPECT_EQ(ReadWholeFile(to), "crossed");
    EXPECT_FALSE(std::filesystem::exists(from));
    // Only "target" may remain in the folder, so whatever the cross-device move writes there is
    // gone once it returns.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename(), "target") << "no temporary file left";
}

TEST(FileSystem, CopyFileKeepsModeAndHonoursFailIfExists)
{
    TemporaryDirectory dir;
    const std::string from = dir.WriteFile("tool", "#!/bin/sh\n");
    ::chmod(from.c_str(), 0755);
    const std::string to = dir / "copy";
    ASSERT_TRUE(platform::CopyFile(from, to, true));
    EXPECT_EQ(ReadWholeFile(to), "#!/bin/sh\n");
    struct stat info {};
    ::stat(to.c_str(), &info);
    // The copy carries the source's 0755 mode.
    EXPECT_EQ(info.st_mode & 0777, 0755u);

    // The source changes while the copy exists, so the failing copy below proves nothing was
    // overwritten.
    dir.WriteFile("tool", "changed");
    EXPECT_FALSE(platform::CopyFile(from, to, true));
    EXPECT_EQ(platform::LastError(), EEXIST);
    EXPECT_TRUE(platform::CopyFile(from, to, false));
    EXPECT_EQ(ReadWholeFile(to), "changed");
    // A failed copy from a missing source leaves the existing target as it was.
    EXPECT_FALSE(platform::CopyFile(dir / "missing", to, false));
    EXPECT_EQ(ReadWholeFile(to), "changed");
}

TEST(FileSystem, DirectoriesAndFiles)
{
    TemporaryDirectory dir;
    const std::string nested = dir / "a/b/c";
    ASSERT_TRUE(platform::CreateDirectories(nested));
    EXPECT_TRUE(platform::CreateDirectories(nested)) << "existing is fine";
    EXPECT_TRUE(platform::DirectoryExists(nested));
    EXPECT_FALSE(platform::FileExists(nested));

    const std::string file = dir.WriteFile("a/f", "12345");
    EXPECT_FALSE(platform::CreateDirectories(file + "/sub"));
    EXPECT_EQ(platform::FileSize(file), 5u);
    EXPECT_FALSE(platform::FileSize(nested).has_value());
    EXPECT_TRUE(platform::RemoveFile(file));
    EXPECT_FALSE(platform::FileExists(file));
    EXPECT_FALSE(platform::RemoveFile(file));
}
