// `zarntool run` as operators use it: what it prints, what the program gets
// and which exit code comes back, with a stand-in Wine and with the real one.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TemporaryDirectory.h"
#include "support/WindowsProgramBytes.h"

using testsupport::ChildProcess;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// Every test gets its own temporary folder, so the prefix, the record file and zarntool's settings
// start empty each time; a test that needs a prefix that is already set up makes it earlier in the
// same test.
class RunCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // The runner has to sit in bin under the folder given to --runner custom=, and the program
        // gets its own game folder so its default working folder can be told apart from the
        // temporary root.
        std::filesystem::create_directories(dir / "wine/bin");
        std::filesystem::create_directories(dir / "game");
        // Records its folder and arguments; wineboot stamps the prefix as Wine does.
        const std::string runner = dir.WriteFile("wine/bin/wine64", R"(#!/bin/sh
{ pwd; printf '%s\n' "$@"; } > "$0.record"
if [ "$1" = wineboot ] && [ "${FAKE_EXIT:-0}" = 0 ]; then mkdir -p "$WINEPREFIX" && : > "$WINEPREFIX/.update-timestamp"; fi
exit ${FAKE_EXIT:-0}
)");
        ::chmod(runner.c_str(), 0755);
        // program is the path WriteFile returns; the tests pass it to zarntool and expect it back
        // unchanged among the recorded arguments.
        program = dir.WriteFile("game/zarn.exe", testsupport::WindowsProgramBytes());
    }

    // zarntool run with the launcher's settings in an empty registry of our own.
    ChildProcess::Result Run(const std::vector<std::string>& arguments, const std::string& fakeExit = "0")
    {
        // env points XDG_CONFIG_HOME into the temporary folder so zarntool starts with no saved
        // settings, and it sets FAKE_EXIT, which the script reads on every call, wineboot
        // included.
        std::vector<std::string> argv = {"env", "XDG_CONFIG_HOME=" + dir / "config", "FAKE_EXIT=" + fakeExit,
                                         ZARNTOOL_PATH, "run"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return ChildProcess::Run(argv);
    }

    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        // The script rewrites the record with > on every call, so this shows only the last call:
        // after a run that set up the prefix, that is the program call, not wineboot.
        const std::string text = ReadWholeFile(dir / "wine/bin/wine64.record");
        // Splits on newlines without a trailing empty piece, so "a\nb\n" gives {"a", "b"}; text
        // with no final newline keeps its last piece, because find returns npos and substr runs to
        // the end.
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    TemporaryDirectory dir;
    std::string program;
};

}  // namespace

TEST_F(RunCommand, WindowsProgramGoesThroughTheRunnerAndItsExitCodeComesBack)
{
    const std::string runner = "custom=" + dir / "wine";
    const auto first = Run({"--runner", runner, "--prefix", dir / "prefix", program, "-reboot", "-sgtoken",
                            R"("tok \"q\" C:\dir\\")"},
                           "9");
    // The stand-in fails wineboot too, with the same code.
    EXPECT_EQ(first.exitCode, 127) << first.out << first.err;
    // There is no prefix yet, so wineboot runs first; its code 9 is reported, and 127 marks that
    // the program never started.
    EXPECT_NE(first.err.find("exit code 9"), std::string::npos) << first.err;

    const auto made = Run({"--runner", runner, "--prefix", dir / "prefix", program, "-reboot", "-sgtoken",
                           R"("tok \"q\" C:\dir\\")"});
    // With exit 0, wineboot creates the prefix and its .update-timestamp, so this run announces
    // the setup before it starts the program.
    EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
    EXPECT_NE(made.out.find("setting up the prefix " + dir / "prefix"), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("command: "), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("WINEPREFIX=" + dir / "prefix"), std::string::npos) << made.out;
    // The printed command is shell-quoted: the argument with quotes and backslashes comes out
    // inside single quotes, so it can be pasted into a shell as it is.
    EXPECT_NE(made.out.find(dir / "wine/bin/wine64 " + program + " -reboot -sgtoken 'tok \"q\" C:\\dir\\'"),
              std::string::npos)
        << made.out;
    // The first recorded line is the working folder, which defaults to the program's own folder.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{dir / "game", program, "-reboot", "-sgtoken", "tok \"q\" C:\\dir\\"}));

    // The prefix now holds .update-timestamp, so no setup is expected; --dir moves the working
    // folder to the temporary root, and the program's exit code 6 becomes zarntool's.
    const auto again = Run({"--runner", runner, "--prefix", dir / "prefix", "--dir", dir.Path(), program, "x"}, "6");
    EXPECT_EQ(again.exitCode, 6) << again.out << again.err;
    EXPECT_EQ(again.out.find("setting up"), std::string::npos) << "the prefix was made again";
    EXPECT_NE(again.out.find("exit code: 6"), std::string::npos) << again.out;
    EXPECT_EQ(Recorded().front(), dir.Path());
}

TEST_F(RunCommand, ProblemsAreNamedAndTellStartFailuresFromWrongArguments)
{
    // A native script runs without the runner, and its exit code 4 passes straight through.
    const std::string native = dir.WriteFile("game/native.sh", "#!/bin/sh\nexit 4\n");
    ::chmod(native.c_str(), 0755);
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
    } cases[] = {
        {{native, "a b"}, 4, "exit code: 4"},
        {{"--runner", "custom=" + dir / "game", program}, 127, "custom Wine folder"},
        {{"--runner", "proton=" + dir / "wine", program}, 127, "Proton folder"},
        {{"--runner", "wine", program}, 2, "--runner takes"},
        {{"--prefix"}, 2, "without its value"},
        {{"--runner", "system"}, 2, "expected PROGRAM"},
        {{dir / "game/cut.exe"}, 127, "format"},
    };
    // Only the first 20 bytes of a Windows program are written; the table above holds just the
    // path, and the file exists before the loop runs.
    dir.WriteFile("game/cut.exe", testsupport::WindowsProgramBytes().substr(0, 20));
    for (const auto& c : cases) {
        const auto result = Run(c.arguments);
        SCOPED_TRACE(result.out + result.err);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE((result.out + result.err).find(c.says), std::string::npos);
    }
}
