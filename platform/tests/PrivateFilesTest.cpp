// The data folder, settings and logs are closed to other users whatever the
// umask; links planted under their names are never followed.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/Error.h"
#include "platform/PrivateFiles.h"
#include "support/TemporaryDirectory.h"

using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    // lstat reports a link itself rather than its target. On failure, 0xFFFF is returned, which no
    // mode masked to 07777 can equal, so a missing path never matches an expected mode.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0xFFFFu;
}

// Creates everything with the widest umask, so nothing private comes from it.
class PrivateFiles : public ::testing::Test {
protected:
    // umask(0) returns the mask it replaces. That mask is kept so the destructor can restore it,
    // since the umask applies to the whole process and would otherwise leak into later tests.
    PrivateFiles() : umask_(::umask(0)) {}
    ~PrivateFiles() override { ::umask(umask_); }

    TemporaryDirectory dir;

private:
    mode_t umask_;
};

}  // namespace

TEST_F(PrivateFiles, DataFolderEndsUp0700)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> prepare;
        unsigned mode;
    } cases[] = {
        {"missing", [](const std::string&) {}, 0700},
        {"open to everyone", [](const std::string& path) { fs::create_directory(path); fs::permissions(path, fs::perms(0777)); }, 0700},
        {"readable by the group", [](const std::string& path) { fs::create_directory(path); fs::permissions(path, fs::perms(0750)); }, 0700},
        {"already private", [](const std::string& path) { fs::create_directory(path); fs::permissions(path, fs::perms(0700)); }, 0700},
        {"owner may not write", [](const std::string& path) { fs::create_directory(path); fs::permissions(path, fs::perms(0555)); }, 0500},
    };
    // Only group and other bits are removed. A folder at 0555 ends at 0500, because the owner's
    // missing write bit is not added back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses its own folder, so one case's leftover mode cannot satisfy the next.
        const std::string folder = dir / (std::string("data ") + c.what);
        c.prepare(folder);
        // With the trailing separator start-up uses.
        EXPECT_TRUE(platform::CreatePrivateDirectory(folder + "/"));
        EXPECT_EQ(ModeOf(folder), c.mode);
    }
}

TEST_F(PrivateFiles, WhatIsNoFolderOfOursIsLeftAlone)
{
    fs::create_directory(dir / "moved");
    fs::permissions(dir / "moved", fs::perms(0755));
    fs::create_directory_symlink(dir / "moved", dir / "linked");
    // A data folder the player moved and linked is used as it is.
    EXPECT_TRUE(platform::CreatePrivateDirectory(dir / "linked/"));
    EXPECT_EQ(ModeOf(dir / "moved"), 0755u);

    dir.WriteFile("file", "");
    EXPECT_FALSE(platform::CreatePrivateDirectory(dir / "file"));
    EXPECT_EQ(platform::LastError(), ENOTDIR);
    // Only the last component is created. A missing parent fails with ENOENT rather than being
    // made.
    EXPECT_FALSE(platform::CreatePrivateDirectory(dir / "missing/parent"));
    EXPECT_EQ(platform::LastError(), ENOENT);
}

TEST_F(PrivateFiles, FilesEndUp0600AndLinksAreRefused)
{
    const std::string log = dir / "zarnlauncher.log";
    ASSERT_TRUE(platform::AppendToPrivateFile(log, "one\n"));
    EXPECT_EQ(ModeOf(log), 0600u);
    // The mode is widened between appends to show that each append tightens it back to 0600, not
    // only the append that creates the file.
    fs::permissions(log, fs::perms(0644));
    ASSERT_TRUE(platform::AppendToPrivateFile(log, "two\n"));
    EXPECT_EQ(ModeOf(log), 0600u);
    EXPECT_EQ(ReadWholeFile(log), "one\ntwo\n");

    const std::string settings = dir.WriteFile("user.zarn", "x");
    fs::permissions(settings, fs::perms(0666));
    ASSERT_TRUE(platform::MakeFilePrivate(settings));
    EXPECT_EQ(ModeOf(settings), 0600u);

    const std::string target = dir.WriteFile("someone else's", "keep");
    fs::permissions(target, fs::perms(0644));
    fs::create_symlink(target, dir / "planted");
    // A link planted at the log's path fails with ELOOP. The file it points to keeps both its
    // content and its 0644 mode, checked below.
    EXPECT_FALSE(platform::AppendToPrivateFile(dir / "planted", "x"));
    EXPECT_EQ(platform::LastError(), ELOOP);
    EXPECT_FALSE(platform::MakeFilePrivate(dir / "planted"));
    EXPECT_EQ(ReadWholeFile(target), "keep");
    EXPECT_EQ(ModeOf(target), 0644u);
}

TEST_F(PrivateFiles, ReplacedFileIsPrivateAndNeverFollowsALink)
{
    const std::string store = dir / "store";
    ASSERT_TRUE(platform::ReplacePrivateFile(store, "first"));
    EXPECT_EQ(ModeOf(store), 0600u);
    fs::permissions(store, fs::perms(0644));
    ASSERT_TRUE(platform::ReplacePrivateFile(store, "second"));
    EXPECT_EQ(ReadWholeFile(store), "second");
    EXPECT_EQ(ModeOf(store), 0600u);
    // No sibling with the .new suffix remains after a successful replace.
    EXPECT_FALSE(fs::exists(store + ".new"));

    const std::string target = dir.WriteFile("someone else's", "keep");
    fs::create_symlink(target, dir / "planted");
    // A planted link is not an error here. The link itself is replaced by a regular file holding
    // the new content, and its target keeps "keep".
    ASSERT_TRUE(platform::ReplacePrivateFile(dir / "planted", "mine"));
    EXPECT_EQ(ReadWholeFile(target), "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "planted"));

    // The containing folder is not created, so a missing one fails with ENOENT.
    EXPECT_FALSE(platform::ReplacePrivateFile(dir / "missing/store", "x"));
    EXPECT_EQ(platform::LastError(), ENOENT);
}

TEST_F(PrivateFiles, FileLockWaitsForItsHolder)
{
    const std::string path = dir / "store.lock";
    auto first = std::make_unique<platform::PrivateFileLock>(path);
    ASSERT_TRUE(first->Held());
    EXPECT_EQ(ModeOf(path), 0600u);
    std::atomic<bool> taken{false};
    std::thread second([&] {
        platform::PrivateFileLock lock(path);
        taken = lock.Held();
    });
    // The second holder cannot have it while the first does.
    EXPECT_FALSE(taken.load());
    first.reset();
    second.join();
    EXPECT_TRUE(taken.load());
}
