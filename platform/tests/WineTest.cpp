// Windows programs started through the real Wine, headless. The prefix lives
// in the build tree, so it is made once (10-20 s) and stays warm between runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Runner.h"
#include "platform/ShellCommandLine.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/WineTestPrefix.h"

using platform::RunnerSettings;
using testsupport::Eventually;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// Gives the path on Wine's Z: drive with backslashes, so "/tmp/d/out" becomes "Z:\tmp\d\out".
std::string WindowsPath(const std::string& path)
{
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

// The fields the argument dump wrote, each ended by a NUL.
std::vector<std::string> Fields(const std::string& path)
{
    // Splits on NUL; text after the last NUL is dropped, so "a\0b\0c" gives {"a", "b"} and an
    // empty file gives no fields.
    const std::string content = ReadWholeFile(path);
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end = content.find('\0'); end != std::string::npos; end = content.find('\0', start)) {
        fields.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// Held as arrays with static storage so that they can be template arguments of WineSuite.
constexpr char kArgumentDump[] = ZARN_ARGUMENT_DUMP;
constexpr char kPrefix[] = ZARN_WINE_TEST_PREFIX;

class Wine : public testsupport::WineSuite<kArgumentDump, kPrefix> {
protected:
    // The argument dump as `name` in `folder`.
    static std::string InstallDump(const std::string& folder, const std::string& name)
    {
        std::filesystem::create_directories(folder);
        const std::string program = platform::JoinPath(folder, name);
        // copy_file with default options fails on an existing target, so each test installs into a
        // fresh folder.
        std::filesystem::copy_file(ZARN_ARGUMENT_DUMP, program);
        return program;
    }
};

}  // namespace

TEST_F(Wine, GameGetsTheLaunchersArgumentsAndStartsInTheLauncherFolder)
{
    TemporaryDirectory dir;
    const std::string folder = dir / "ORMA Games/ゼット ORBIT";
    const std::string program = InstallDump(folder, "zarn.exe");
    // The token mixes quotes, backslashes before and away from quotes and a doubled quote, so only
    // a quoting that the Windows split reverses exactly brings it back whole.
    const std::string token = R"(se"ss ion\" C:\tok\\ "" en\@12345)";
    // As the game start builds it.
    const std::string parameters = " -reboot -sgtoken " + platform::QuoteWindowsArgument(token) + " -optimize";
    RunnerSettings settings = Settings();
    settings.extraVariables = "ZARN_ARGDUMP_OUT=" + WindowsPath(dir / "out");
    // The runner settings are global, so they are saved here and restored right after the start,
    // before any assertion could end the test with its settings still in place.
    const RunnerSettings saved = platform::CurrentRunnerSettings();
    platform::SetRunnerSettings(settings);

    // The game's own start: returns without waiting for the game.
    int error = -1;
    const bool started = platform::StartProgramWithParameters(program, parameters, folder, &error);
    platform::SetRunnerSettings(saved);
    ASSERT_TRUE(started) << platform::RunnerErrorText(error) << "; log " << settings.logFile;
    // StartProgramWithParameters does not wait, so the test polls until the dump's output appears.
    ASSERT_TRUE(Eventually([&] { return platform::FileExists(dir / "out"); })) << "log " << settings.logFile;
    // The first field is the working directory, which here is the launcher folder.
    EXPECT_EQ(Fields(dir / "out"),
              (std::vector<std::string>{WindowsPath(folder), "same", "-reboot", "-sgtoken", token, "-optimize"}));
}

TEST_F(Wine, CloudClientsCommandLineAndJapaneseTextArriveAndTheExitCodeComesBack)
{
    TemporaryDirectory dir;
    InstallDump(dir / "launcher", "zarncloud.exe");
    const std::string commandLine = "zarncloud.exe -userID " + platform::QuoteWindowsArgument("ユーザー 12") +
                                    " -token " + platform::QuoteWindowsArgument("t\\\"k 😀\\") +
                                    " -cloudserver cloud.example.jp";
    RunnerSettings settings = Settings();
    // extraVariables holds one NAME=value per line; ZARN_ARGDUMP_EXIT makes the dump exit with 7,
    // which must come back through the report.
    settings.extraVariables = "ZARN_ARGDUMP_OUT=" + WindowsPath(dir / "out") + "\nZARN_ARGDUMP_EXIT=7";

    const auto report =
        platform::StartCommandLineWithRunner(settings, commandLine, dir / "launcher", std::string(), true);
    ASSERT_EQ(report.error, 0) << report.DescribeError() << "; log " << settings.logFile;
    EXPECT_TRUE(report.throughRunner);
    EXPECT_EQ(report.exitCode, 7);
    const auto fields = Fields(dir / "out");
    ASSERT_GE(fields.size(), 2u);
    // Here the dump starts in this test process's own working directory, not in the launcher
    // folder.
    EXPECT_EQ(fields[0], WindowsPath(std::filesystem::current_path().string()));
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.end()),
              (std::vector<std::string>{"same", "-userID", "ユーザー 12", "-token", "t\\\"k 😀\\", "-cloudserver",
                                        "cloud.example.jp"}));
}

// Our split of a command line for a Windows program is the one Wine's
// CommandLineToArgvW makes of it, quotes inside quotes included.
TEST_F(Wine, LaunchersSplitIsCommandLineToArgvW)
{
    // Each line reaches the dump through ZARN_ARGDUMP_SPLIT, is split there by Wine, and is
    // compared with what SplitShellCommandLine makes of the same line.
    TemporaryDirectory dir;
    const std::string program = InstallDump(dir.Path(), "split.exe");
    const std::vector<std::string> lines = {
        R"("a""b c")", R"("a""b" c)", R"(x"""y z)", R"("""" a)", R"(a "" b)", R"(""""""x)",
        R"("a\""b" c)", R"("x\\""y" z)", R"(a\\\"b "c d\\" e\\)", R"(-t "two words" "C:\dir\\" tail)",
        "日本 \"語 \"\"テスト\"",
    };
    std::string joined;
    for (const std::string& line : lines)
        joined += (joined.empty() ? "" : "\n") + line;
    RunnerSettings settings = Settings();
    settings.extraVariables = "ZARN_ARGDUMP_OUT=" + WindowsPath(dir / "out");
    // Through the environment, which has no quoting rules of its own.
    testsupport::ScopedEnvironment environment;
    environment.Set("ZARN_ARGDUMP_SPLIT", joined);
    const auto report = platform::StartWithRunner(settings, program, {}, std::string(), true);
    ASSERT_EQ(report.error, 0) << report.DescribeError();
    ASSERT_EQ(report.exitCode, 0);

    // The dump ends each line's fields with a "\x1e" field, so every one closes a group, and the
    // empty group opened after the last one is dropped.
    std::vector<std::vector<std::string>> wine(1);
    for (const std::string& field : Fields(dir / "out")) {
        if (field == "\x1e")
            wine.emplace_back();
        else
            wine.back().push_back(field);
    }
    wine.pop_back();
    ASSERT_EQ(wine.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(platform::SplitShellCommandLine(lines[i]), wine[i]) << lines[i];
}

TEST_F(Wine, PrefixIsMadeOnceAndReused)
{
    // The stamp file's inode and modification time are read before and after a run; if both are
    // unchanged, the prefix was neither made again nor updated.
    const std::string stamp = platform::JoinPath(Settings().prefix, ".update-timestamp");
    ASSERT_TRUE(platform::PrefixReady(Settings()));
    struct stat before {};
    ASSERT_EQ(::stat(stamp.c_str(), &before), 0);

    TemporaryDirectory dir;
    const std::string program = InstallDump(dir.Path(), "zarn.exe");
    RunnerSettings settings = Settings();
    settings.extraVariables = "ZARN_ARGDUMP_OUT=" + WindowsPath(dir / "out");
    const auto report = platform::StartWithRunner(settings, program, {"again"}, std::string(), true);
    ASSERT_EQ(report.error, 0) << report.DescribeError();
    EXPECT_EQ(Fields(dir / "out").back(), "again");

    struct stat after {};
    ASSERT_EQ(::stat(stamp.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The log file shows this run as well.
    EXPECT_NE(ReadWholeFile(settings.logFile).find(program), std::string::npos);
}
