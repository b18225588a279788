/*
 * Tests the root-confined file operations against a tree whose links either leave the root or stay
 * inside it, running each test once with the openat2 resolver and once with the component walk.
 * Opens, size lookups, folder creation, renames and removals must refuse every link with ELOOP and
 * every escape with EXDEV while files outside stay untouched. Separate tests cover clean-up of
 * stale temporary files by process id, free space and the filter for relative names.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../posix/BeneathResolver.h"
#include "platform/ConfinedPath.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "support/TemporaryDirectory.h"

using platform::File;
using platform::detail::BeneathResolver;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// An install folder "root" with a folder "outside" beside it, and links
// that lead out of the root or back into it.
class ConfinedPath : public ::testing::TestWithParam<BeneathResolver> {
protected:
    void SetUp() override
    {
        // The resolver choice outlives a test, so TearDown puts back Automatic for the tests that
        // follow.
        platform::detail::UseBeneathResolver(GetParam());
        root = dir / "root";
        outside = dir / "outside";
        std::filesystem::create_directories(root + "/data");
        std::filesystem::create_directories(outside);
        dir.WriteFile("root/data/inside.txt", "inside");
        dir.WriteFile("outside/secret.txt", "secret");
        // A relative target resolves from the link's own folder, so root/out leads to the sibling
        // folder outside.
        Link("../outside", "root/out");             // a folder link leaving the root
        Link(outside, "root/absolute");             // the same by an absolute target
        Link("data", "root/alias");                 // a folder link staying inside
        Link("data/inside.txt", "root/final.txt");  // a file link staying inside
        Link(outside + "/secret.txt", "root/leak.txt");
    }
    void TearDown() override { platform::detail::UseBeneathResolver(BeneathResolver::Automatic); }

    // The target is stored exactly as given, relative or absolute; only the link's own name goes
    // under the temporary directory.
    void Link(const std::string& target, const std::string& name) const
    {
        std::filesystem::create_symlink(target, dir / name);
    }

    TemporaryDirectory dir;
    std::string root;
    std::string outside;
};

}  // namespace

TEST_P(ConfinedPath, OpensPlainPathsBeneathTheRoot)
{
    File read = platform::OpenBeneath(root, "data/inside.txt", File::Mode::ReadExisting);
    ASSERT_TRUE(read.IsOpen()) << platform::ErrorText(platform::LastError());
    char text[6] = {};
    EXPECT_EQ(read.ReadAt(text, sizeof text, 0), 6);
    EXPECT_EQ(std::string(text, 6), "inside");

    // Dot components and doubled slashes are harmless spellings and must still reach data/new.bin.
    File written = platform::OpenBeneath(root, "./data//new.bin", File::Mode::CreateTruncate);
    ASSERT_TRUE(written.IsOpen());
    ASSERT_TRUE(written.WriteAt("abc", 3, 0));
    written.Close();
    EXPECT_EQ(ReadWholeFile(root + "/data/new.bin"), "abc");
    // Only the Automatic parameter is expected to take the openat2 route; the ComponentWalk run
    // must report that it did not.
    EXPECT_EQ(platform::detail::LastResolutionUsedOpenat2(), GetParam() == BeneathResolver::Automatic);

    File both = platform::OpenBeneath(root, "data/new.bin", File::Mode::ReadWriteCreate);
    ASSERT_TRUE(both.IsOpen());
    // ReadWriteCreate opens the existing file without truncating it, so the three bytes written
    // above are still there.
    EXPECT_EQ(both.Size(), 3u);  // never emptied

    // The last error is checked case by case: a folder gives EISDIR and a missing name gives
    // ENOENT.
    EXPECT_FALSE(platform::OpenBeneath(root, "data", File::Mode::ReadExisting).IsOpen());
    EXPECT_EQ(platform::LastError(), EISDIR);
    EXPECT_FALSE(platform::OpenBeneath(root, "data/missing", File::Mode::ReadExisting).IsOpen());
    EXPECT_EQ(platform::LastError(), ENOENT);
}

// Downloads into the data folder (0700) go through here: they are the
// user's alone, while files installed into the game's folder stay readable.
TEST_P(ConfinedPath, NewFilesAreClosedToOthersOnlyInAFolderClosedToThem)
{
    // The umask is fixed at 022 so the expected modes do not depend on the environment: in a 0700
    // folder a new file comes out 0600, and in a 0755 folder it comes out 0644.
    const mode_t umask = ::umask(022);
    for (const auto& [folder, created] : {std::pair{0700u, 0600u}, std::pair{0755u, 0644u}}) {
        SCOPED_TRACE(testing::Message() << std::oct << folder);
        std::filesystem::permissions(root + "/data", std::filesystem::perms(folder));
        // The file is removed first so that CreateTruncate really creates it and picks its mode.
        std::filesystem::remove(root + "/data/new.bin");
        ASSERT_TRUE(platform::OpenBeneath(root, "data/new.bin", File::Mode::CreateTruncate).IsOpen());
        struct stat info {};
        ASSERT_EQ(::stat((root + "/data/new.bin").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, created);
    }
    ::umask(umask);
}

TEST_P(ConfinedPath, RefusesLinksAndEscapesInEveryMode)
{
    // Any link is refused with ELOOP, even one that stays inside the root; a name that climbs
    // above the root or is absolute gives EXDEV, even data/../data, which would land back inside.
    const struct {
        const char* path;
        int error;
    } cases[] = {
        {"out/secret.txt", ELOOP},       // link as a middle folder, leaving the root
        {"out/new.txt", ELOOP},
        {"absolute/secret.txt", ELOOP},  // absolute link target
        {"alias/inside.txt", ELOOP},     // link as a middle folder, staying inside
        {"final.txt", ELOOP},            // link as the final name, staying inside
        {"leak.txt", ELOOP},             // link as the final name, leaving the root
        {"../outside/secret.txt", EXDEV},
        {"data/../../outside/secret.txt", EXDEV},
        {"data/../data/inside.txt", EXDEV},
        {"/etc/passwd", EXDEV},
    };
    // Each case runs in all three modes, so creating and truncating are refused just as reading
    // is.
    for (const File::Mode mode : {File::Mode::ReadExisting, File::Mode::CreateTruncate, File::Mode::ReadWriteCreate}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            EXPECT_FALSE(platform::OpenBeneath(root, c.path, mode).IsOpen());
            EXPECT_EQ(platform::LastError(), c.error);
        }
    }
    // After the loop both files still hold their text and no new.txt appeared outside, so no mode
    // wrote through a link.
    EXPECT_EQ(ReadWholeFile(outside + "/secret.txt"), "secret");
    EXPECT_EQ(ReadWholeFile(root + "/data/inside.txt"), "inside");
    EXPECT_FALSE(std::filesystem::exists(outside + "/new.txt"));
}

TEST_P(ConfinedPath, SizesOfManyFilesComeFromBeneathTheRootOnly)
{
    dir.WriteFile("root/data/more/deep.bin", std::string(1234, 'x'));
    std::filesystem::create_directories(root + "/data/folder");
    platform::ConfinedFileSizes sizes(root);
    // Here a refusal is only nullopt, with no error to check; an empty name, a folder, a missing
    // folder and a file name followed by a slash are covered alongside the links.
    const struct {
        const char* path;
        std::optional<uint64_t> size;
    } cases[] = {
        {"data/inside.txt", 6},
        {"data/more/deep.bin", 1234},
        {"./data//inside.txt", 6},  // the same folder, written another way
        {"data/./more//deep.bin/", 1234},
        {"", std::nullopt},
        {"data/missing.txt", std::nullopt},
        {"data/folder", std::nullopt},
        {"nowhere/inside.txt", std::nullopt},
        {"out/secret.txt", std::nullopt},    // link as a middle folder, leaving the root
        {"alias/inside.txt", std::nullopt},  // link as a middle folder, staying inside
        {"final.txt", std::nullopt},         // link as the final name, staying inside
        {"leak.txt", std::nullopt},          // link as the final name, leaving the root
        {"../outside/secret.txt", std::nullopt},
        {"/etc/passwd", std::nullopt},
    };
    // Twice: the second round answers from the folders the first one opened.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path) + " round " + std::to_string(round));
            EXPECT_EQ(sizes.RegularFileSize(c.path), c.size);
        }
    }
    // A folder swapped for a link after it was opened: the opened folder is
    // the one still read, never the link's target.
    std::filesystem::rename(root + "/data/more", root + "/data/moved");
    Link(outside, "root/data/more");
    EXPECT_EQ(sizes.RegularFileSize("data/more/deep.bin"), 1234u);
    // secret.txt exists only in the outside folder, so getting nullopt shows that the new link was
    // not followed.
    EXPECT_EQ(sizes.RegularFileSize("data/more/secret.txt"), std::nullopt);
}

TEST_P(ConfinedPath, CreatesFoldersWithoutFollowingLinks)
{
    // All three missing levels below data are created in one call.
    ASSERT_TRUE(platform::CreateDirectoriesBeneath(root, "data/a/b/c"));
    EXPECT_TRUE(platform::DirectoryExists(root + "/data/a/b/c"));
    EXPECT_TRUE(platform::CreateDirectoriesBeneath(root, "data/a/b/c"));  // again: nothing to do
    EXPECT_TRUE(platform::CreateDirectoriesBeneath(root, ""));

    // Each path reaches x through a link, including a file link used as a folder, or through a
    // climb above the root; every one of them must fail.
    for (const char* through : {"out/x", "absolute/x", "alias/x", "../outside/x", "final.txt/x"}) {
        SCOPED_TRACE(through);
        EXPECT_FALSE(platform::CreateDirectoriesBeneath(root, through));
    }
    // Repeated on its own so that the last error belongs to out/x: ELOOP for a link that leaves
    // the root.
    EXPECT_FALSE(platform::CreateDirectoriesBeneath(root, "out/x"));
    EXPECT_EQ(platform::LastError(), ELOOP);
    EXPECT_FALSE(std::filesystem::exists(outside + "/x"));
    // alias points at data, so a data/x would have appeared if alias/x had followed the link.
    EXPECT_FALSE(std::filesystem::exists(root + "/data/x"));
}

TEST_P(ConfinedPath, RenamesAndRemovesBeneathTheRootOnly)
{
    dir.WriteFile("root/data/new.tmp", "new");
    ASSERT_TRUE(platform::RenameBeneath(root, "data/new.tmp", "data/inside.txt"));
    EXPECT_EQ(ReadWholeFile(root + "/data/inside.txt"), "new");
    EXPECT_FALSE(std::filesystem::exists(root + "/data/new.tmp"));

    // A link under the target name is replaced, its target left alone.
    dir.WriteFile("root/data/leak.tmp", "mine");
    ASSERT_TRUE(platform::RenameBeneath(root, "data/leak.tmp", "leak.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(root + "/leak.txt"));
    EXPECT_EQ(ReadWholeFile(root + "/leak.txt"), "mine");
    EXPECT_EQ(ReadWholeFile(outside + "/secret.txt"), "secret");

    dir.WriteFile("root/data/moved", "x");
    // A link among the target's folders gives ELOOP, and one among the source's folders fails as
    // well.
    EXPECT_FALSE(platform::RenameBeneath(root, "data/moved", "out/secret.txt"));
    EXPECT_EQ(platform::LastError(), ELOOP);
    EXPECT_FALSE(platform::RenameBeneath(root, "out/secret.txt", "data/stolen"));
    // A target above the root gives EXDEV, as in the open tests.
    EXPECT_FALSE(platform::RenameBeneath(root, "data/moved", "../outside/secret.txt"));
    EXPECT_EQ(platform::LastError(), EXDEV);
    EXPECT_EQ(ReadWholeFile(outside + "/secret.txt"), "secret");

    // A link in the middle of the path prevents removal, whether its target is relative or
    // absolute.
    EXPECT_FALSE(platform::RemoveBeneath(root, "out/secret.txt"));
    EXPECT_FALSE(platform::RemoveBeneath(root, "absolute/secret.txt"));
    EXPECT_TRUE(std::filesystem::exists(outside + "/secret.txt"));
    ASSERT_TRUE(platform::RemoveBeneath(root, "final.txt"));  // the link itself goes
    EXPECT_FALSE(std::filesystem::is_symlink(root + "/final.txt"));
    EXPECT_TRUE(std::filesystem::exists(root + "/data/inside.txt"));
    EXPECT_FALSE(platform::RemoveBeneath(root, "data/missing"));
    EXPECT_EQ(platform::LastError(), ENOENT);
}

INSTANTIATE_TEST_SUITE_P(Resolvers, ConfinedPath,
                         ::testing::Values(BeneathResolver::Automatic, BeneathResolver::ComponentWalk),
                         [](const auto& param) {
                             return param.param == BeneathResolver::Automatic ? std::string("Openat2")
                                                                             : std::string("ComponentWalk");
                         });

TEST(ConfinedPathTemporaries, StaleOnesGoThoseOfRunningProcessesStay)
{
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "data");
    // A process that has ended: its pid is free until something reuses it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);

    const std::string mine = platform::TemporaryNameFor("data/zarn.exe");
    // The temporary name appends .zarn-, the current pid and .tmp to the path, so pid 4242 would
    // give data/zarn.exe.zarn-4242.tmp.
    EXPECT_EQ(mine, "data/zarn.exe.zarn-" + std::to_string(::getpid()) + ".tmp");
    dir.WriteFile(mine, "half");
    dir.WriteFile("data/a b.pat.zarn-" + std::to_string(child) + ".tmp", "killed run");
    const std::string running = "data/x.zarn-1.tmp";  // init runs as long as we do
    dir.WriteFile(running, "busy");
    // None of these names has .zarn-, a pid made only of digits and then .tmp, so all of them must
    // stay.
    for (const char* keep : {"data/zarn.exe", "data/y.zarn-.tmp", "data/y.zarn-12ab.tmp", "data/y.tmp"})
        dir.WriteFile(keep, "keep");
    std::filesystem::create_symlink("../outside", dir / "data/out");

    // Exactly two files go: the one under this process's own pid and the one under the dead
    // child's pid; the file under pid 1 stays, as do the other names and the link.
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(dir.Path(), "data"), 2);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "data"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"out", "x.zarn-1.tmp", "y.tmp", "y.zarn-.tmp", "y.zarn-12ab.tmp",
                                              "zarn.exe"}));
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(dir.Path(), "data/out"), 0);  // never through a link
}

TEST(ConfinedPathFreeSpace, ReportsTheFileSystemOfTheFolder)
{
    TemporaryDirectory dir;
    // An existing folder gives a positive amount; a missing one gives no value and sets ENOENT.
    const auto free = platform::FreeSpace(dir.Path());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_FALSE(platform::FreeSpace(dir / "missing").has_value());
    EXPECT_EQ(platform::LastError(), ENOENT);
}

TEST(SafeRelativePath, RefusesNamesThatCouldLeaveOrHideTheirFolder)
{
    // Backslashes become slashes and spaces and UTF-8 bytes pass, while absolute names, drive
    // letters, dot and double-dot parts, empty parts and control bytes such as tab, newline,
    // escape, DEL and NUL are refused.
    const struct {
        std::string name;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"data\\a.pak", "data/a.pak"},
        {"a b.pat", "a b.pat"},
        {"data/a.pak", "data/a.pak"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"c:\\x", nullptr},
        {"a/../b", nullptr},
        {"a//b", nullptr},
        {"./a", nullptr},
        {"a\x1b[31m.txt", nullptr},
        {"a\x7f.txt", nullptr},
        {"a\tb", nullptr},
        {"a\nb", nullptr},
        {std::string("a\0b", 3), nullptr},
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},  // UTF-8 stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto relative = platform::SafeRelativePath(c.name);
        if (c.expected)
            EXPECT_EQ(relative, std::string(c.expected));
        else
            EXPECT_FALSE(relative.has_value());
    }
}
