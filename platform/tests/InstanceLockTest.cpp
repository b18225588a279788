/*
 * Tests the per-name instance lock inside a private runtime folder. The fixture points
 * XDG_RUNTIME_DIR at a fresh temporary directory, so every lock path lands under it. The tests
 * check four things. Only one holder of a name exists at a time, whether in this process or in a
 * peer process started from PLATFORM_PEER_PATH. The lock folder and file are private, and the
 * descriptor is close-on-exec. Calling Exists never makes a taker fail. Names that could leave the
 * folder are refused.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "support/Eventually.h"
#include "platform/InstanceLock.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using platform::InstanceLock;
using testsupport::Eventually;

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the temporary directory already exists
    // when the variable is set. Because environment_ is declared later, it is destroyed before
    // runtime_.
    InstanceLockTest() { environment_.Set("XDG_RUNTIME_DIR", runtime_.Path()); }

    testsupport::TemporaryDirectory runtime_;
    testsupport::ScopedEnvironment environment_;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits. A failed stat leaves info zeroed, so a missing path reads as 0.
    return info.st_mode & 07777;
}

// The descriptor this process has open on `path`, or -1.
int OpenDescriptorOf(const std::string& path)
{
    // Each entry in /proc/self/fd is a link named by a descriptor number, and its target is the
    // opened path.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

}  // namespace

TEST_F(InstanceLockTest, OneHolderAtATimeUntilItIsReleased)
{
    EXPECT_EQ(InstanceLock::PathFor("zarnlauncher"), runtime_ / "zarn/zarnlauncher.lock");
    EXPECT_FALSE(InstanceLock::Exists("zarnlauncher"));
    {
        const InstanceLock lock("zarnlauncher");
        EXPECT_TRUE(lock.Owned());
        EXPECT_FALSE(lock.AlreadyExisted());
        EXPECT_TRUE(InstanceLock::Exists("zarnlauncher"));

        const InstanceLock second("zarnlauncher");
        EXPECT_FALSE(second.Owned());
        EXPECT_TRUE(second.AlreadyExisted());
        EXPECT_TRUE(InstanceLock::Exists("zarnlauncher")) << "the failed second try must not release the first";

        const InstanceLock other("zarnpredownload");
        EXPECT_TRUE(other.Owned()) << "names are independent";
        // Exists matches whole names, so holding zarnlauncher and zarnpredownload does not make
        // zarn count.
        EXPECT_FALSE(InstanceLock::Exists("zarn"));
    }
    EXPECT_FALSE(InstanceLock::Exists("zarnlauncher"));
    EXPECT_TRUE(InstanceLock("zarnlauncher").Owned());
}

TEST_F(InstanceLockTest, LockIsPrivateAndNotInheritedByStartedPrograms)
{
    const InstanceLock lock("zarn");
    ASSERT_TRUE(lock.Owned());
    EXPECT_EQ(ModeOf(runtime_ / "zarn"), 0700u);
    EXPECT_EQ(ModeOf(InstanceLock::PathFor("zarn")), 0600u);
    const int fd = OpenDescriptorOf(InstanceLock::PathFor("zarn"));
    ASSERT_GE(fd, 0);
    // FD_CLOEXEC closes the descriptor on exec, so a program started from here does not carry the
    // lock with it.
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
}

TEST_F(InstanceLockTest, HolderInAnotherProcessCountsUntilItIsKilled)
{
    // Another of our programs holds it, as the cloud client would.
    testsupport::ChildProcess holder({PLATFORM_PEER_PATH, "hold-lock", "ZOZEZUZA"}, runtime_ / "holder.log");
    ASSERT_TRUE(Eventually([] { return InstanceLock::Exists("ZOZEZUZA"); }));
    EXPECT_TRUE(InstanceLock("ZOZEZUZA").AlreadyExisted());

    holder.Stop(SIGKILL);
    // This is checked right after Stop, so the lock counting as held must not depend on the holder
    // removing anything before it dies.
    EXPECT_FALSE(InstanceLock::Exists("ZOZEZUZA")) << "a killed holder must leave no lock behind";
    EXPECT_TRUE(InstanceLock("ZOZEZUZA").Owned());
}

// The update windows ask every second whether the game or the cloud client
// runs. Asking must never be what makes a program that starts at that moment
// believe another copy holds its lock.
TEST_F(InstanceLockTest, ProbesNeverMakeAStartingProgramFail)
{
    std::atomic<bool> stop{false};
    std::atomic<long> probes{0};
    std::thread prober([&] {
        while (!stop) {
            InstanceLock::Exists("zarn");
            ++probes;
        }
    });
    ASSERT_TRUE(Eventually([&] { return probes > 0; }));
    // The peer takes and releases the lock 20000 times while the thread keeps calling Exists.
    // Every take must succeed, so the expected output is refused 0.
    const auto taker = testsupport::ChildProcess::Run({PLATFORM_PEER_PATH, "take-lock", "zarn", "20000"});
    stop = true;
    prober.join();
    EXPECT_EQ(taker.out, "refused 0\n") << taker.err;
    EXPECT_GT(probes, 100) << "the probes ran while the other program took its lock";
}

TEST_F(InstanceLockTest, NamesThatCouldLeaveTheFolderAreRefused)
{
    // The last name is built with an explicit length of 6, so the embedded NUL and the x after it
    // stay in the string.
    const std::string names[] = {"", "a/b", "..", "../zarn", "zarn..", std::string("zarn\0x", 6)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const InstanceLock lock(name);
        EXPECT_FALSE(lock.Owned());
        EXPECT_FALSE(lock.AlreadyExisted());
        EXPECT_FALSE(InstanceLock::Exists(name));
        EXPECT_EQ(InstanceLock::PathFor(name), "");
    }
}
