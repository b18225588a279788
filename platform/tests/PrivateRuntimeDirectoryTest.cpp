/*
 * Tests that the instance lock and shared memory refuse a runtime folder another user could reach,
 * and fall back to a per-user folder under /tmp when no usable runtime folder is set. Each case
 * points XDG_RUNTIME_DIR at a fresh temporary folder through ScopedEnvironment and prepares the
 * entry there. It then checks InstanceLock, SharedMemory::Open and InstanceLock::PathFor against
 * the same folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/Error.h"
#include "platform/InstanceLock.h"
#include "platform/SharedMemory.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using platform::InstanceLock;
using platform::SharedMemory;
using testsupport::ScopedEnvironment;
using testsupport::TemporaryDirectory;

// Locks and shared memory live in a folder only we may reach. If someone
// else could have made or opened it, they could read the block or hold our
// locks, so both are refused.
TEST(PrivateRuntimeDirectory, FolderSomeoneElseCouldReachIsRefused)
{
    namespace fs = std::filesystem;
    // Each case prepares the entry under the runtime folder in one way that must be refused. In
    // every case the lock, the shared memory and the path lookup all fail.
    const struct {
        const char* what;
        std::function<void(const TemporaryDirectory&)> prepare;
    } cases[] = {
        {"readable by others",
         [](const TemporaryDirectory& runtime) {
             fs::create_directory(runtime / "zarn");
             fs::permissions(runtime / "zarn", fs::perms(0755));
         }},
        {"symbolic link to a private folder",
         [](const TemporaryDirectory& runtime) {
             fs::create_directory(runtime / "target");
             fs::permissions(runtime / "target", fs::perms(0700));
             // The target is 0700, so only the link makes this case refused: the entry must be the
             // folder itself, not a link to one.
             fs::create_directory_symlink(runtime / "target", runtime / "zarn");
         }},
        {"a file, not a folder", [](const TemporaryDirectory& runtime) { runtime.WriteFile("zarn", ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory runtime;
        ScopedEnvironment environment;
        environment.Set("XDG_RUNTIME_DIR", runtime.Path());
        c.prepare(runtime);

        // Refusal shows as a lock neither owned nor found existing, with LastError left at EACCES.
        // PathFor then gives an empty string instead of a path.
        const InstanceLock lock("zarnlauncher");
        EXPECT_FALSE(lock.Owned());
        EXPECT_FALSE(lock.AlreadyExisted());
        EXPECT_EQ(platform::LastError(), EACCES);
        EXPECT_FALSE(SharedMemory::Open("zarn_OpenIDManager_key", 16388));
        EXPECT_EQ(InstanceLock::PathFor("zarnlauncher"), "");
    }
}

TEST(PrivateRuntimeDirectory, WithoutAUsableRuntimeFolderTheUsersTmpFolderIsUsed)
{
    TemporaryDirectory home;
    const std::string notOurs = home.WriteFile("file", "");
    // Unique per run: the folder in /tmp is the real one, shared with anything
    // else running as this user.
    const std::string name = "zarn-test-" + std::to_string(::getpid());
    const std::string expected = "/tmp/zarn-" + std::to_string(::geteuid()) + "/" + name + ".lock";
    // Unset, relative, missing, and a path to a plain file each count as no usable runtime folder.
    // All four fall back to the same per-user path under /tmp.
    for (const char* runtime : {"", "relative/run", "/nonexistent/run", notOurs.c_str()}) {
        SCOPED_TRACE(runtime);
        ScopedEnvironment environment;
        if (*runtime)
            environment.Set("XDG_RUNTIME_DIR", runtime);
        else
            environment.Unset("XDG_RUNTIME_DIR");
        EXPECT_EQ(InstanceLock::PathFor(name), expected);
        const InstanceLock lock(name);
        EXPECT_TRUE(lock.Owned());
    }
    // The fallback folder must end up owner-only (0700). lstat is used so that a link at that
    // place is not followed.
    struct stat info {};
    ASSERT_EQ(::lstat(("/tmp/zarn-" + std::to_string(::geteuid())).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // Only the lock file is removed, because the per-user folder is shared with anything else this
    // user runs.
    std::filesystem::remove(expected);
}
