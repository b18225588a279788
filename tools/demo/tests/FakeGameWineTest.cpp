// The Windows stand-in as the demo's launcher starts it: through the real
// Wine, headless, on the start paths of the game and of the cloud client. It
// must receive the command line, print what it received into the runner's
// log and hold the lock the launcher looks for while it runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/Runner.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/WineTestPrefix.h"

using testsupport::Eventually;
using testsupport::ReadWholeFile;

namespace {

std::string WindowsPath(const std::string& path)
{
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

struct StartedAs {
    const char* program;
    bool byCommandLine;  // the cloud client's start: a whole command line naming the program
    const char* parameters;
    const char* printed;  // the argument lines, after the working directory
    const char* heldLock;
    const char* otherLock;
};

void PrintTo(const StartedAs& c, std::ostream* os)
{
    *os << c.program;
}

constexpr char kStandIn[] = ZARNFAKEGAME_WINDOWS_PATH;
constexpr char kPrefix[] = ZARN_WINE_TEST_PREFIX;

class FakeGameThroughWine : public testsupport::WineSuite<kStandIn, kPrefix, testing::TestWithParam<StartedAs>> {
};

}  // namespace

TEST_P(FakeGameThroughWine, PrintsItsCommandLineAndHoldsItsLockUntilItEnds)
{
    const StartedAs& c = GetParam();
    testsupport::TemporaryDirectory runtime, install, logs;
    testsupport::ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", runtime.Path());
    // As in the demo, the launcher runs and holds its own lock, which makes
    // the private folder the locks live in.
    const platform::InstanceLock launcher("zarnlauncher");
    ASSERT_TRUE(launcher.Owned());
    const std::string program = install / c.program;
    std::filesystem::copy_file(ZARNFAKEGAME_WINDOWS_PATH, program);
    platform::RunnerSettings settings = Settings();
    settings.logFile = logs / "wine.log";
    const platform::RunnerSettings saved = platform::CurrentRunnerSettings();
    platform::SetRunnerSettings(settings);

    int error = 0;
    const bool started =
        c.byCommandLine
            ? platform::StartCommandLine(std::string(c.program) + " " + c.parameters, install.Path(), install.Path(),
                                         &error)
            : platform::StartProgramWithParameters(program, std::string(" ") + c.parameters, install.Path(), &error);
    platform::SetRunnerSettings(saved);
    ASSERT_TRUE(started) << platform::RunnerErrorText(error) << "; log " << ReadWholeFile(settings.logFile);

    const std::string printed = "working directory: " + WindowsPath(install.Path()) + "\n" + c.printed;
    ASSERT_TRUE(Eventually([&] {
        return ReadWholeFile(settings.logFile).find(printed) != std::string::npos &&
               platform::InstanceLock::Exists(c.heldLock);
    })) << ReadWholeFile(settings.logFile);
    EXPECT_FALSE(platform::InstanceLock::Exists(c.otherLock));

    // A second copy sees the first through the lock and ends at once.
    const auto second = platform::StartWithRunner(settings, program, {}, install.Path(), true);
    ASSERT_EQ(second.error, 0) << second.DescribeError();
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(ReadWholeFile(settings.logFile).find(std::string(c.program) + " is already running\n"),
              std::string::npos)
        << ReadWholeFile(settings.logFile);
    EXPECT_TRUE(platform::InstanceLock::Exists(c.heldLock)) << "the first copy stays up until it is closed";

    testsupport::StopWinePrefix(settings);
    EXPECT_TRUE(Eventually([&] { return !platform::InstanceLock::Exists(c.heldLock); }));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FakeGameThroughWine,
    testing::Values(StartedAs{"zarn.exe", false, "-reboot -sgtoken 0123abcd@10000001 -optimize",
                              "argument 1: -reboot\n"
                              "argument 2: -sgtoken\n"
                              "argument 3: 0123abcd@10000001\n"
                              "argument 4: -optimize\n",
                              "zarn", "ZOZEZUZA"},
                    StartedAs{"zarncloud.exe", true, "-userID 10000001 -token \"0123 abcd\"",
                              "argument 1: -userID\n"
                              "argument 2: 10000001\n"
                              "argument 3: -token\n"
                              "argument 4: 0123 abcd\n",
                              "ZOZEZUZA", "zarn"}),
    [](const testing::TestParamInfo<StartedAs>& name) { return std::string(name.param.heldLock); });
