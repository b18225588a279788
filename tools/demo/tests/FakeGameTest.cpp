// zarnfakegame as the launcher starts it: in the install directory, with the
// game's command line, under the offscreen platform.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/InstanceLock.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;

// Each run gets its own XDG_RUNTIME_DIR and Qt's offscreen platform, so the game's window needs no
// display.
TEST(FakeGame, ShowsHowItWasStartedAndHoldsTheGameLockWhileItRuns)
{
    testsupport::TemporaryDirectory runtime, install, logs;
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", runtime.Path());
    environment.Set("QT_QPA_PLATFORM", "offscreen");
    const std::string output = logs / "game.out";

    // $0 is the install folder and $1 the program; exec replaces the shell, so the process being
    // watched and stopped is the game itself.
    ChildProcess game({"sh", "-c", "cd \"$0\" && exec \"$1\" -reboot -sgtoken 0123abcd@10000001 -optimize",
                       install.Path(), ZARNFAKEGAME_PATH},
                      output);
    // The working directory is compared in its canonical form, with links in the temporary path
    // resolved.
    const std::string expected = "working directory: " + std::filesystem::canonical(install.Path()).string() +
                                 "\n"
                                 "argument 1: -reboot\n"
                                 "argument 2: -sgtoken\n"
                                 "argument 3: 0123abcd@10000001\n"
                                 "argument 4: -optimize\n";
    // Waits for at least as many bytes as expected, then compares only that prefix, so later
    // output does not matter.
    ASSERT_TRUE(testsupport::Eventually([&] { return ReadWholeFile(output).size() >= expected.size(); }))
        << ReadWholeFile(output);
    EXPECT_EQ(ReadWholeFile(output).substr(0, expected.size()), expected);
    EXPECT_TRUE(game.Running()) << "the window stays until the player closes it";
    EXPECT_TRUE(platform::InstanceLock::Exists("zarn")) << "a launcher must see the game running";

    // A second start with no arguments must see the lock, print "already running" on stderr and
    // end with code 1.
    const auto second = ChildProcess::Run({ZARNFAKEGAME_PATH});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;

    // Once the game has ended by SIGTERM, its lock must be gone.
    game.Stop(SIGTERM);
    EXPECT_FALSE(platform::InstanceLock::Exists("zarn"));
}

// The demo install holds the same program as the game and as the cloud
// client; its file name decides which lock it takes, so the two run side by
// side and each refuses a second copy of itself.
struct StartedAs {
    const char* program;
    // Lock that name makes it take.
    const char* heldLock;
    // Lock of the other name, which must stay free.
    const char* otherLock;
};

// Makes gtest print a case by its program name.
void PrintTo(const StartedAs& c, std::ostream* os)
{
    *os << c.program;
}

class FakeGameStartedAs : public testing::TestWithParam<StartedAs> {};

TEST_P(FakeGameStartedAs, HoldsTheLockOfTheProgramItStandsFor)
{
    const StartedAs& c = GetParam();
    testsupport::TemporaryDirectory runtime, install, logs;
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", runtime.Path());
    environment.Set("QT_QPA_PLATFORM", "offscreen");
    const std::string program = install / c.program;
    std::filesystem::copy_file(ZARNFAKEGAME_PATH, program);
    const std::string output = logs / "program.out";

    ChildProcess running({program, "-userID", "10000001", "-token", "0123abcd"}, output);
    ASSERT_TRUE(testsupport::Eventually([&] { return platform::InstanceLock::Exists(c.heldLock); }))
        << ReadWholeFile(output);
    ASSERT_TRUE(testsupport::Eventually(
        [&] { return ReadWholeFile(output).find("argument 4: 0123abcd\n") != std::string::npos; }))
        << ReadWholeFile(output);
    EXPECT_TRUE(running.Running());
    EXPECT_FALSE(platform::InstanceLock::Exists(c.otherLock));

    const auto second = ChildProcess::Run({program});
    EXPECT_EQ(second.exitCode, 1);
    // The refusal must be exactly the program's own file name followed by " is already running".
    EXPECT_EQ(second.err, std::string(c.program) + " is already running\n");

    running.Stop(SIGTERM);
    EXPECT_FALSE(platform::InstanceLock::Exists(c.heldLock));
}

// Each instance is named by the lock it holds.
INSTANTIATE_TEST_SUITE_P(Names, FakeGameStartedAs,
                         testing::Values(StartedAs{"zarn.exe", "zarn", "ZOZEZUZA"},
                                         StartedAs{"zarncloud.exe", "ZOZEZUZA", "zarn"}),
                         [](const testing::TestParamInfo<StartedAs>& name) {
                             return std::string(name.param.heldLock);
                         });
