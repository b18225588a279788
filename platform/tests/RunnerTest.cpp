/*
 * Tests how Windows programs are recognised and started through a configured runner.
 * DetectExecutableKind decides from a file's first bytes whether a runner is needed.
 * SplitShellCommandLine and SplitWindowsCommandLine split a line under two quoting rules, and
 * QuoteWindowsArgument builds lines that split back the same way under both. BuildRunnerCommand
 * turns RunnerSettings into an argv and environment, with a finder function answering which
 * programs are installed. FakeWine writes a runnable wine64 script, so the start, log and prefix
 * functions can run for real.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/ExecutableKind.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Runner.h"
#include "platform/ShellCommandLine.h"
#include "support/Eventually.h"
#include "support/RecordingProgram.h"
#include "support/TemporaryDirectory.h"
#include "support/WindowsProgramBytes.h"

using platform::ExecutableKind;
using platform::RunnerKind;
using platform::RunnerSettings;
using testsupport::Eventually;
using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

void MakeExecutable(const std::string& path)
{
    ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(ExecutableKind, FirstBytesDecideWhetherTheRunnerIsNeeded)
{
    TemporaryDirectory dir;
    // Two damaged copies of the Windows program bytes are made, one with byte 64 changed and one
    // with byte 0x3D raised. Both must be refused with ENOEXEC.
    std::string badSignature = testsupport::WindowsProgramBytes();
    badSignature[64] = 'N';
    std::string farOffset = testsupport::WindowsProgramBytes();
    farOffset[0x3D] = 0x7F;
    std::filesystem::create_directories(dir / "folder.exe");
    const struct {
        std::string path;
        std::optional<ExecutableKind> kind;  // nothing: refused with ENOEXEC
    } cases[] = {
        {"/bin/sh", ExecutableKind::Native},
        {dir.WriteFile("zarn.exe", testsupport::WindowsProgramBytes()), ExecutableKind::Windows},
        {dir.WriteFile("zarn", testsupport::WindowsProgramBytes()), ExecutableKind::Windows},
        {dir.WriteFile("script.exe", "#!/bin/sh\necho MZ\n"), ExecutableKind::Native},
        {dir.WriteFile("empty.exe", ""), ExecutableKind::Native},
        {dir.WriteFile("cut.exe", testsupport::WindowsProgramBytes().substr(0, 40)), std::nullopt},
        {dir.WriteFile("cut-at-pe.exe", testsupport::WindowsProgramBytes().substr(0, 66)), std::nullopt},
        {dir.WriteFile("dos.exe", badSignature), std::nullopt},
        {dir.WriteFile("far.exe", farOffset), std::nullopt},
        {dir / "folder.exe", ExecutableKind::Native},
        {dir / "missing.exe", ExecutableKind::Native},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int error = -1;
        const auto kind = platform::DetectExecutableKind(c.path, &error);
        EXPECT_EQ(kind, c.kind);
        // error is 0 whenever a kind is returned, and ENOEXEC when the file is refused.
        EXPECT_EQ(error, c.kind ? 0 : ENOEXEC);
    }
}

TEST(ExecutableKind, ACutWindowsProgramFailsToStartWithItsReason)
{
    TemporaryDirectory dir;
    const std::string program = dir.WriteFile("zarn.exe", testsupport::WindowsProgramBytes().substr(0, 40));
    MakeExecutable(program);
    int error = -1;
    // The 40-byte cut file is refused by detection, so the start fails with detection's ENOEXEC.
    EXPECT_FALSE(platform::StartProgramWithParameters(program, "-reboot", dir.Path(), &error));
    EXPECT_EQ(error, ENOEXEC) << platform::ErrorText(error);
}

TEST(ShellCommandLine, DoubledQuoteInsideQuotesEndsTheQuotedPart)
{
    const struct {
        const char* line;
        std::vector<std::string> shell;    // CommandLineToArgvW
        std::vector<std::string> runtime;  // the C runtime (SplitWindowsCommandLine)
    } cases[] = {
        {R"("a""b c")", {"a\"b", "c"}, {"a\"b c"}},
        {R"("a""b" c)", {"a\"b c"}, {"a\"b", "c"}},
        {R"(x"""y z)", {"x\"y", "z"}, {"x\"y z"}},
        {R"("""" a)", {"\" a"}, {"\"", "a"}},
        {R"(a "" b)", {"a", "", "b"}, {"a", "", "b"}},
        {R"(-t "two words" a\"b "C:\dir\\")", {"-t", "two words", "a\"b", "C:\\dir\\"},
         {"-t", "two words", "a\"b", "C:\\dir\\"}},
        {"日本 \"語 テスト\"", {"日本", "語 テスト"}, {"日本", "語 テスト"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(platform::SplitShellCommandLine(c.line), c.shell);
        EXPECT_EQ(platform::SplitWindowsCommandLine(c.line), c.runtime);
    }
}

// Whatever rule the program follows, a line the launcher quoted itself comes back whole.
TEST(ShellCommandLine, QuotedArgumentsComeBackUnderEitherRule)
{
    // These inputs hold the places where the two rules could part: lone and doubled quotes,
    // backslashes before quotes and at the end, empty text, and multibyte characters.
    const std::vector<std::string> arguments = {
        "plain", "", "two words", "\"", "\"\"", "a\"\"b", "\\", "trailing\\", "C:\\Program Files\\",
        "a\\\"b", "x=\"y z\"\\", "tok\"en with \"\" quotes\\", "日本語 テスト", "😀"};
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + platform::QuoteWindowsArgument(argument);
    EXPECT_EQ(platform::SplitShellCommandLine(line), arguments);
    EXPECT_EQ(platform::SplitWindowsCommandLine(line), arguments);
}

namespace {

// One BuildRunnerCommand case. error is the expected return and argv is the full command on
// success. environment lists variables that must be among the command's; other variables are
// allowed.
struct CommandCase {
    const char* what;
    RunnerSettings settings;
    std::set<std::string> installed;  // what the finder finds
    int error = 0;
    std::vector<std::string> argv;
    std::map<std::string, std::string> environment;  // must be among the command's
};

// Every case shares one prefix, so the expected WINEPREFIX and STEAM_COMPAT_DATA_PATH values can
// be written out.
RunnerSettings With(RunnerKind kind, const std::string& folder = std::string())
{
    RunnerSettings settings;
    settings.kind = kind;
    settings.folder = folder;
    settings.prefix = "/data/prefix";
    return settings;
}

// Takes the settings by value and returns the changed copy, so one base can seed many cases.
template <typename Change>
RunnerSettings Changed(RunnerSettings settings, Change change)
{
    change(settings);
    return settings;
}

}  // namespace

TEST(RunnerCommand, RunnerWrappersTemplateAndVariablesFollowTheSettings)
{
    const std::string game = "/games/ZARN/zarn.exe";
    const std::vector<std::string> arguments = {"-reboot", "tok \"q\" \\", ""};
    // Every successful argv ends with the game path and its arguments unchanged, after whatever
    // runner, wrappers and template words come first.
    auto full = [&](std::vector<std::string> front) {
        front.push_back(game);
        front.insert(front.end(), arguments.begin(), arguments.end());
        return front;
    };
    const RunnerSettings system = With(RunnerKind::SystemWine);
    // For system Wine the order is wine64 on PATH, then /usr/lib/wine/wine64, then wine. With all
    // three installed, argv starts with /usr/bin/wine64. Custom Wine looks only in the folder's
    // bin. For Proton, an installed umu-run is preferred, with PROTONPATH set and the prefix's pfx
    // subfolder as WINEPREFIX; otherwise the command is "proton run" with STEAM_COMPAT_DATA_PATH.
    // Wrappers that are not installed are left out.
    const std::vector<CommandCase> cases = {
        {"system Wine on PATH first", system, {"/usr/bin/wine64", "/usr/lib/wine/wine64", "/usr/bin/wine"}, 0,
         full({"/usr/bin/wine64"}), {{"WINEPREFIX", "/data/prefix"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}}},
        {"system Wine at Debian's place", system, {"/usr/lib/wine/wine64", "/usr/bin/wine"}, 0,
         full({"/usr/lib/wine/wine64"}), {}},
        {"system Wine as wine", system, {"/usr/bin/wine"}, 0, full({"/usr/bin/wine"}), {}},
        {"no Wine", system, {"/opt/proton/proton", "/usr/bin/umu-run"}, platform::kErrorNoWine, {}, {}},
        {"custom Wine with wine64", With(RunnerKind::CustomWine, "/opt/ge"), {"/opt/ge/bin/wine64", "/opt/ge/bin/wine"},
         0, full({"/opt/ge/bin/wine64"}), {{"WINEPREFIX", "/data/prefix"}}},
        {"custom Wine with wine only", With(RunnerKind::CustomWine, "/opt/ge"), {"/opt/ge/bin/wine"}, 0,
         full({"/opt/ge/bin/wine"}), {}},
        {"custom Wine folder without it", With(RunnerKind::CustomWine, "/opt/ge"), {"/usr/lib/wine/wine64"},
         platform::kErrorCustomWineFolder, {}, {}},
        {"custom Wine without a folder", With(RunnerKind::CustomWine), {"/bin/wine64"},
         platform::kErrorCustomWineFolder, {}, {}},
        {"Proton run", With(RunnerKind::Proton, "/opt/proton"), {"/opt/proton/proton"}, 0,
         full({"/opt/proton/proton", "run"}), {{"STEAM_COMPAT_DATA_PATH", "/data/prefix"}}},
        {"Proton through umu-run", With(RunnerKind::Proton, "/opt/proton"), {"/opt/proton/proton", "/usr/bin/umu-run"},
         0, full({"/usr/bin/umu-run"}), {{"PROTONPATH", "/opt/proton"}, {"WINEPREFIX", "/data/prefix/pfx"}}},
        {"Proton folder without proton", With(RunnerKind::Proton, "/opt/proton"), {"/usr/bin/umu-run"},
         platform::kErrorProtonFolder, {}, {}},
        {"wrappers when installed",
         Changed(system, [](auto& s) { s.gamemode = s.mangohud = true; }),
         {"/usr/bin/wine64", "/usr/games/gamemoderun", "/usr/bin/mangohud"}, 0,
         full({"/usr/games/gamemoderun", "/usr/bin/mangohud", "/usr/bin/wine64"}), {}},
        {"wrappers not installed are left out", Changed(system, [](auto& s) { s.gamemode = s.mangohud = true; }),
         {"/usr/bin/wine64", "/usr/bin/mangohud"}, 0, full({"/usr/bin/mangohud", "/usr/bin/wine64"}), {}},
        {"template around the command",
         Changed(system, [](auto& s) { s.launchTemplate = R"(taskset -c "0 1" %command% --after)"; }),
         {"/usr/bin/wine64"}, 0,
         [&] {
             // %command% is replaced by the whole command, and the template's own words are split
             // with quotes honoured, so "0 1" stays one argument. A template where %command% is
             // missing or appears twice fails the build.
             auto argv = full({"taskset", "-c", "0 1", "/usr/bin/wine64"});
             argv.push_back("--after");
             return argv;
         }(),
         {}},
        {"template without the command", Changed(system, [](auto& s) { s.launchTemplate = "gamemoderun"; }),
         {"/usr/bin/wine64"}, platform::kErrorLaunchTemplate, {}, {}},
        {"template with the command twice", Changed(system, [](auto& s) { s.launchTemplate = "%command% %command%"; }),
         {"/usr/bin/wine64"}, platform::kErrorLaunchTemplate, {}, {}},
        {"toggles",
         Changed(system, [](auto& s) {
             // With esync off and fsync left at its default, WINEESYNC is 0, WINEFSYNC is 1 and
             // DXVK_HUD is set. Under Proton, turning the toggles off is expressed through
             // PROTON_NO_ESYNC and PROTON_NO_FSYNC instead.
             s.esync = false;
             s.dxvkHud = true;
         }),
         {"/usr/bin/wine64"}, 0, full({"/usr/bin/wine64"}),
         {{"WINEESYNC", "0"}, {"WINEFSYNC", "1"}, {"DXVK_HUD", "1"}}},
        {"Proton toggles", Changed(With(RunnerKind::Proton, "/p"), [](auto& s) { s.esync = s.fsync = false; }),
         {"/p/proton"}, 0, full({"/p/proton", "run"}), {{"PROTON_NO_ESYNC", "1"}, {"PROTON_NO_FSYNC", "1"}}},
        {"extra variables, and they win",
         Changed(system,
                 [](auto& s) {
                     // CR before LF, '#' lines, blank lines and leading blanks are ignored, and a
                     // value is everything after the first '='. Extra variables override the
                     // runner's own, as WINEDLLOVERRIDES shows. A line without '=', or a name
                     // starting with a digit, fails the whole build.
                     s.extraVariables = "A=1\r\n# a note\n\n  B=x=y\nWINEDLLOVERRIDES=d3d11=n\nEMPTY=";
                 }),
         {"/usr/bin/wine64"}, 0, full({"/usr/bin/wine64"}),
         {{"A", "1"}, {"B", "x=y"}, {"WINEDLLOVERRIDES", "d3d11=n"}, {"EMPTY", ""}}},
        {"extra variable without a value", Changed(system, [](auto& s) { s.extraVariables = "A=1\nDXVK_HUD\n"; }),
         {"/usr/bin/wine64"}, platform::kErrorExtraVariables, {}, {}},
        {"extra variable with a bad name", Changed(system, [](auto& s) { s.extraVariables = "1A=1"; }),
         {"/usr/bin/wine64"}, platform::kErrorExtraVariables, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The finder gets names for PATH and full paths for the rest.
        auto find = [&](const std::string& name) {
            for (const std::string& path : c.installed) {
                // A bare name such as wine64 matches by file name, and the set is sorted, so
                // /usr/bin/wine64 is found before /usr/lib/wine/wine64. An empty string means not
                // found.
                if (path == name || std::filesystem::path(path).filename() == name)
                    return path;
            }
            return std::string();
        };
        platform::RunnerCommand command;
        // argv is seeded with a sentinel so a failed build can be shown to leave it untouched.
        command.argv = {"untouched"};
        EXPECT_EQ(platform::BuildRunnerCommand(c.settings, game, arguments, &command, find), c.error);
        if (c.error != 0) {
            EXPECT_EQ(command.argv, std::vector<std::string>{"untouched"});
            continue;
        }
        EXPECT_EQ(command.argv, c.argv);
        // Copying into a map drops repeated names, so a smaller size means some variable was set
        // twice.
        const std::map<std::string, std::string> environment(command.environment.begin(), command.environment.end());
        EXPECT_EQ(environment.size(), command.environment.size()) << "a variable is set twice";
        for (const auto& [name, value] : c.environment) {
            ASSERT_TRUE(environment.count(name)) << name;
            EXPECT_EQ(environment.at(name), value) << name;
        }
    }
}

namespace {

// A stand-in Wine build: bin/wine64 records the folder it runs in, its
// arguments and the prefix, prints a line to the log and ends with
// $FAKE_EXIT; "wineboot -i" stamps the prefix as Wine does.
class FakeWine {
public:
    // Beyond what it records, the script labels its log line with FAKE_MARK and sleeps 60 s when
    // FAKE_HANG is set. It stamps the prefix only when wineboot succeeds without hanging. The
    // tests pass these variables through extraVariables.
    FakeWine() : record_(dir_ / "record")
    {
        std::filesystem::create_directories(dir_ / "wine/bin");
        const std::string runner = dir_.WriteFile("wine/bin/wine64", R"(#!/bin/sh
{ pwd; printf '%s\n' "$WINEPREFIX" "$@"; } > ")" + record_ + R"(.part" && mv ")" + record_ + R"(.part" ")" + record_ + R"("
echo "ran $# arguments${FAKE_MARK:+ as }$FAKE_MARK"
if [ "$1" = wineboot ] && [ "${FAKE_EXIT:-0}" = 0 ] && [ -z "$FAKE_HANG" ]; then mkdir -p "$WINEPREFIX" && : > "$WINEPREFIX/.update-timestamp"; fi
if [ -n "$FAKE_HANG" ]; then exec sleep 60; fi
exit ${FAKE_EXIT:-0}
)");
        MakeExecutable(runner);
        settings_.kind = RunnerKind::CustomWine;
        settings_.folder = dir_ / "wine";
        settings_.prefix = dir_ / "data/prefixes/ZARN";
        settings_.logFile = dir_ / "data/wine.log";
        settings_.earlyExitMs = 30000;  // any end counts as early: the stand-in never stays
    }

    RunnerSettings& Settings() { return settings_; }
    const TemporaryDirectory& Dir() const { return dir_; }
    std::string Program() const { return dir_.WriteFile("game/zarn.exe", testsupport::WindowsProgramBytes()); }

    // The folder, the prefix, then the arguments the runner got.
    std::vector<std::string> Recorded() const
    {
        // Reading removes the record, so a later start's record cannot be mistaken for this one.
        std::ifstream in(record_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::filesystem::remove(record_);
        return lines;
    }

private:
    TemporaryDirectory dir_;
    std::string record_;
    RunnerSettings settings_;
};

// Matches are counted from one past each hit, so overlapping matches count too.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

}  // namespace

TEST(RunnerStart, WindowsProgramGoesThroughTheRunnerWithItsArgumentsAndFolder)
{
    FakeWine wine;
    std::filesystem::create_directories(wine.Dir() / "game");
    const std::string program = wine.Program();
    const std::string native = wine.Dir() / "game/native";
    testsupport::WriteRecordingProgram(native, wine.Dir() / "native.record");
    // The line has a leading blank, escaped quotes, a trailing double backslash and a doubled
    // quote. The runner gets the shell rule's split ("a""b c" gives a"b and c), while the native
    // program below gets the C runtime's a"b c.
    const std::string parameters = R"( -reboot -sgtoken "tok \"q\" C:\dir\\@id" "a""b c")";

    const auto report = platform::StartParametersWithRunner(wine.Settings(), program, parameters, wine.Dir() / "game");
    ASSERT_EQ(report.error, 0) << report.DescribeError();
    EXPECT_TRUE(report.throughRunner);
    // argv starts with the runner, not the program. The record's first two lines are the working
    // folder and the prefix.
    EXPECT_EQ(report.command.argv.front(), wine.Dir() / "wine/bin/wine64");
    EXPECT_EQ(wine.Recorded(), (std::vector<std::string>{wine.Dir() / "game", wine.Settings().prefix, program,
                                                         "-reboot", "-sgtoken", "tok \"q\" C:\\dir\\\\@id", "a\"b",
                                                         "c"}));

    // A native program keeps the C runtime's rule and starts without the runner.
    ASSERT_TRUE(platform::StartProgramWithParameters(native, parameters, wine.Dir() / "game"));
    const auto recording = testsupport::AwaitRecording(wine.Dir() / "native.record");
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->arguments,
              (std::vector<std::string>{"-reboot", "-sgtoken", "tok \"q\" C:\\dir\\\\@id", "a\"b c"}));
}

TEST(RunnerStart, PlainStartsUseTheConfiguredRunnerForWindowsPrograms)
{
    FakeWine wine;
    std::filesystem::create_directories(wine.Dir() / "launcher");
    const std::string cloud = wine.Dir() / "launcher/zarncloud.exe";
    std::filesystem::copy_file(wine.Program(), cloud);
    // Runner settings are process-wide. The old ones are saved and put back right after the start,
    // before any assertion can return early.
    const RunnerSettings saved = platform::CurrentRunnerSettings();
    platform::SetRunnerSettings(wine.Settings());

    int error = -1;
    const bool started = platform::StartCommandLine("zarncloud.exe -userID 12 -token \"t k\"",
                                                    wine.Dir() / "launcher/", std::string(), &error);
    platform::SetRunnerSettings(saved);
    ASSERT_TRUE(started) << platform::RunnerErrorText(error);
    const auto recorded = wine.Recorded();
    // Folder, prefix, program and four arguments make seven lines; "t k" stays one argument.
    ASSERT_EQ(recorded.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(recorded.begin() + 2, recorded.end()),
              (std::vector<std::string>{cloud, "-userID", "12", "-token", "t k"}));
}

TEST(RunnerStart, RunnerThatEndsAtOnceWithAnErrorIsReportedWithItsCodeAndLog)
{
    FakeWine wine;
    // Extra variables reach the runner's environment, so this makes the script exit with code 5.
    wine.Settings().extraVariables = "FAKE_EXIT=5";
    const std::string program = wine.Program();
    const auto report = platform::StartWithRunner(wine.Settings(), program, {"-reboot"}, std::string());
    // Because earlyExitMs counts any end as early, the exit is reported as kErrorRunnerExited,
    // carrying the runner's code.
    EXPECT_EQ(report.error, platform::kErrorRunnerExited);
    EXPECT_EQ(report.exitCode, 5);
    const std::string log = ReadWholeFile(wine.Settings().logFile);
    EXPECT_NE(log.find(program), std::string::npos) << log;
    EXPECT_NE(log.find("ran 2 arguments"), std::string::npos) << log;
    // The log must carry the owner's read and write bits only.
    EXPECT_EQ(std::filesystem::status(wine.Settings().logFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Waiting for the end gives the code as the program's own, not as an error.
    const auto waited = platform::StartWithRunner(wine.Settings(), program, {}, std::string(), true);
    EXPECT_EQ(waited.error, 0);
    EXPECT_EQ(waited.exitCode, 5);
}

TEST(RunnerStart, LogKeepsTheLastFewRunsWithoutTheirArguments)
{
    FakeWine wine;
    const std::string program = wine.Program();
    for (int run = 0; run < 8; ++run) {
        wine.Settings().extraVariables = "FAKE_MARK=run" + std::to_string(run);
        const auto report = platform::StartWithRunner(wine.Settings(), program,
                                                      {"-sgtoken", "secret" + std::to_string(run)}, std::string(), true);
        ASSERT_EQ(report.error, 0) << report.DescribeError();
    }
    const std::string log = ReadWholeFile(wine.Settings().logFile);
    // Each run starts with a "==== " header. Counting headers at line starts, plus one at the very
    // start of the file, must give 5, so runs 0–2 were dropped and runs 3–7 kept.
    EXPECT_EQ(Count(log, "\n==== ") + (log.starts_with("==== ") ? 1 : 0), 5u) << log;
    EXPECT_EQ(log.find("as run2"), std::string::npos) << log;
    EXPECT_NE(log.find("as run3"), std::string::npos) << log;
    EXPECT_NE(log.find("as run7"), std::string::npos) << log;
    // The script sees three arguments each time: the program and its two arguments.
    EXPECT_EQ(Count(log, "ran 3 arguments"), 5u) << log;
    // The game's arguments (its session token) stay out of the log.
    EXPECT_EQ(Count(log, program + " (2 arguments, not logged)"), 5u) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

TEST(RunnerPrefix, CreatedWithWinebootAndItsFailuresReported)
{
    const struct {
        const char* what;
        const char* variables;
        int timeoutMs;
        int error;
        int exitCode;
    } cases[] = {
        {"made", "", 60000, 0, 0},
        {"wineboot fails", "FAKE_EXIT=3", 60000, platform::kErrorPrefixCreation, 3},
        {"wineboot never ends", "FAKE_HANG=1", 300, platform::kErrorPrefixCreation, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWine wine;
        wine.Settings().extraVariables = c.variables;
        // gamemode and a template that would fail are both set, to show that prefix creation uses
        // neither: the record must show wine64 got exactly "wineboot -i".
        wine.Settings().gamemode = true;
        wine.Settings().launchTemplate = "false %command%";  // for the game only
        // PrefixReady is false for a fresh folder, and true only after a successful wineboot has
        // left its timestamp.
        EXPECT_FALSE(platform::PrefixReady(wine.Settings()));
        int exitCode = -2;
        EXPECT_EQ(platform::CreatePrefix(wine.Settings(), &exitCode, c.timeoutMs), c.error);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(platform::PrefixReady(wine.Settings()), c.error == 0);
        const auto recorded = wine.Recorded();
        ASSERT_EQ(recorded.size(), 4u);
        EXPECT_EQ(recorded[1], wine.Settings().prefix);
        EXPECT_EQ(recorded[2], "wineboot");
        EXPECT_EQ(recorded[3], "-i");
        EXPECT_NE(ReadWholeFile(wine.Settings().logFile).find("wineboot -i"), std::string::npos);
    }
}
