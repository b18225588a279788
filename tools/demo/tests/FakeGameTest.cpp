// zarnfakegame as the launcher starts it: in the install directory, with the
// game's command line, under the offscreen platform.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "platform/InstanceLock.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;

TEST(FakeGame, ShowsHowItWasStartedAndHoldsTheGameLockWhileItRuns)
{
    testsupport::TemporaryDirectory runtime, install, logs;
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", runtime.Path());
    environment.Set("QT_QPA_PLATFORM", "offscreen");
    const std::string output = logs / "game.out";

    ChildProcess game({"sh", "-c", "cd \"$0\" && exec \"$1\" -reboot -sgtoken 0123abcd@10000001 -optimize",
                       install.Path(), ZARNFAKEGAME_PATH},
                      output);
    const std::string expected = "working directory: " + std::filesystem::canonical(install.Path()).string() +
                                 "\n"
                                 "argument 1: -reboot\n"
                                 "argument 2: -sgtoken\n"
                                 "argument 3: 0123abcd@10000001\n"
                                 "argument 4: -optimize\n";
    ASSERT_TRUE(testsupport::Eventually([&] { return ReadWholeFile(output).size() >= expected.size(); }))
        << ReadWholeFile(output);
    EXPECT_EQ(ReadWholeFile(output).substr(0, expected.size()), expected);
    EXPECT_TRUE(game.Running()) << "the window stays until the player closes it";
    EXPECT_TRUE(platform::InstanceLock::Exists("zarn")) << "a launcher must see the game running";

    const auto second = ChildProcess::Run({ZARNFAKEGAME_PATH});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;

    game.Stop(SIGTERM);
    EXPECT_FALSE(platform::InstanceLock::Exists("zarn"));
}
