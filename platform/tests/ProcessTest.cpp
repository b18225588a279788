/*
 * Tests the process-starting functions: StartProgram, StartProgramWithParameters, StartCommandLine
 * and RunProgramAndWait. Starts return without waiting, so the started programs are mostly sh
 * scripts that write what they saw to a file through a part file and a rename. The tests then poll
 * with Eventually until that file appears. Checks cover argument passing, PATH lookup, sessions
 * and reaping, inherited descriptors, error codes, Windows-style parameter splitting, and which
 * folder a bare program name is taken from.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/Eventually.h"
#include "support/RecordingProgram.h"
#include "platform/Environment.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/UserPaths.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testsupport::Eventually;
using testsupport::ReadWholeFile;
using testsupport::ScopedEnvironment;
using testsupport::TemporaryDirectory;

namespace {

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The shell scripts write their result beside the file and move it into
// place, so a file that exists is complete.
constexpr const char* kWriteArguments = R"(printf '%s\n' "$@" > "$0.part" && mv "$0.part" "$0")";

// Fields read from /proc/<pid>/stat. state stays '?' when nothing was read, which is what the
// zombie check prints on failure.
struct ProcessStat {
    char state = '?';
    long parent = 0;
    long session = 0;
};

// From /proc/<pid>/stat: "pid (name) state ppid pgrp session ...".
std::optional<ProcessStat> ReadStat(long pid)
{
    // The read fails, giving nullopt, once the process is gone and reaped; the zombie check relies
    // on that.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    // The name in parentheses may hold spaces or ')', so parsing starts after the last ')'. For
    // example, "42 (a b) S 1 42 42" leaves " S 1 42 42", which gives state S, parent 1 and session
    // 42; the group value is read and dropped.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    ProcessStat stat;
    long group = 0;
    rest >> stat.state >> stat.parent >> group >> stat.session;
    return stat;
}

}  // namespace

TEST(Process, ProgramGetsEachArgumentUnchanged)
{
    // A bare name is looked up in PATH; a path is used as it is.
    for (const char* shell : {"sh", "/bin/sh"}) {
        SCOPED_TRACE(shell);
        TemporaryDirectory dir;
        const std::string output = dir / "arguments";
        // Empty, quoted, $HOME, * and /t arguments must come back as given, showing that no shell
        // split or expanded them on the way. The script prints one argument per line, so the empty
        // one shows as a blank line.
        ASSERT_TRUE(platform::StartProgram(
            shell, {"-c", kWriteArguments, output, "two words", "", "quote\"d", "$HOME", "*", "/t"}));
        ASSERT_TRUE(Eventually([&] { return Exists(output); }));
        EXPECT_EQ(ReadWholeFile(output), "two words\n\nquote\"d\n$HOME\n*\n/t\n");
    }
}

TEST(Process, StartReturnsAtOnceAndTheEndedChildLeavesNoZombie)
{
    TemporaryDirectory dir;
    const std::string pidFile = dir / "pid";
    const std::string go = dir / "go";
    const std::string done = dir / "done";
    // Bounded wait, so a failed test leaves no program behind for long.
    const char* script = R"(echo $$ > "$0.part" && mv "$0.part" "$0"
i=0; while [ ! -e "$1" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done
echo done > "$2")";
    // The script waits for the go file before writing done. done can therefore exist at this point
    // only if StartProgram waited for the script to end.
    ASSERT_TRUE(platform::StartProgram("sh", {"-c", script, pidFile, go, done}));
    EXPECT_FALSE(Exists(done)) << "StartProgram waited for the program";

    ASSERT_TRUE(Eventually([&] { return Exists(pidFile); }));
    // In sh -c, $$ is the shell's own pid, which is the process StartProgram started.
    const long pid = std::stol(ReadWholeFile(pidFile));
    const auto running = ReadStat(pid);
    ASSERT_TRUE(running);
    // A parent equal to this process means reaping is this process's job. A session id equal to
    // the child's pid means the child leads a session of its own.
    EXPECT_EQ(running->parent, ::getpid());
    EXPECT_EQ(running->session, pid) << "the program should run in a session of its own";

    // Creating go lets the script finish well within its 600 × 0.1 s wait loop.
    std::ofstream(go).put('\n');
    ASSERT_TRUE(Eventually([&] { return Exists(done); }));
    // An unreaped child stays in /proc as a zombie ('Z').
    EXPECT_TRUE(Eventually([&] { return !ReadStat(pid); }))
        << "process state " << ReadStat(pid).value_or(ProcessStat{}).state;
}

TEST(Process, ProgramReadsNothingOfOursAndInheritsNoOtherDescriptor)
{
    TemporaryDirectory dir;
    const std::string output = dir / "descriptors";
    // Opened without close-on-exec, as code that forgets it would.
    const int ours = ::open((dir / "held").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(ours, 0);
    // $1 is the descriptor number. The script reports whether that number is open in the child,
    // and where the child's standard input points; it is expected to be /dev/null.
    const char* script = R"({ if [ -e /proc/$$/fd/$1 ]; then echo inherited; else echo closed; fi
readlink /proc/$$/fd/0; } > "$0.part" && mv "$0.part" "$0")";
    ASSERT_TRUE(platform::StartProgram("sh", {"-c", script, output, std::to_string(ours)}));
    ASSERT_TRUE(Eventually([&] { return Exists(output); }));
    EXPECT_EQ(ReadWholeFile(output), "closed\n/dev/null\n");
    ::close(ours);
}

TEST(Process, ProgramThatCannotStartFailsWithTheSystemsCode)
{
    TemporaryDirectory dir;
    // The file has a shebang but no execute permission, so starting it gives EACCES. Starting a
    // folder gives EACCES too.
    const std::string notExecutable = dir.WriteFile("data.txt", "#!/bin/sh\n");
    const struct {
        std::string program;
        int error;
    } cases[] = {
        {"zarn-no-such-program", ENOENT},
        {dir / "missing", ENOENT},
        {dir / "missing-dir/program", ENOENT},
        {notExecutable, EACCES},
        {dir.Path(), EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        int error = -1;
        // With an error pointer, the code lands both there and in LastError. The call without a
        // pointer must still fail.
        EXPECT_FALSE(platform::StartProgram(c.program, {"/t", dir / "out"}, &error));
        EXPECT_EQ(error, c.error) << platform::ErrorText(error);
        EXPECT_EQ(platform::LastError(), c.error);
        EXPECT_FALSE(platform::StartProgram(c.program, {}));
    }
}

namespace {

using testsupport::AwaitRecording;
using testsupport::WriteRecordingProgram;

// Changes this process's current folder for one test.
class CurrentDirectory {
public:
    // The current folder is saved before changing it, so the destructor can return there. The
    // current folder is process-wide state, so this affects everything running in the test
    // process.
    explicit CurrentDirectory(const std::string& directory) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(directory);
    }
    ~CurrentDirectory() { std::filesystem::current_path(saved_); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path saved_;
};

// A file that goes away with the test, wherever it was made.
class RemovedAtEnd {
public:
    // std::filesystem::remove returns false without throwing when the file is already gone, so the
    // destructor also copes with a file that was never made.
    explicit RemovedAtEnd(std::string path) : path_(std::move(path)) {}
    ~RemovedAtEnd() { std::filesystem::remove(path_); }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    std::string path_;
};

}  // namespace

TEST(Process, ParameterStringIsSplitTheWindowsWayAndTheProgramStartsInItsFolder)
{
    TemporaryDirectory dir;
    const std::string program = dir / "zarn.exe";
    WriteRecordingProgram(program, dir / "record");
    const std::string folder = dir / "ORMA Games/ZARN ORBIT";
    std::filesystem::create_directories(folder);

    ASSERT_TRUE(platform::StartProgramWithParameters(program, R"(-cbauth "two words" a\"b "C:\dir\\" "" plain)",
                                                     folder));
    const auto recording = AwaitRecording(dir / "record");
    ASSERT_TRUE(recording);
    // The program runs with the given folder as its current folder, even though the folder name
    // holds spaces.
    EXPECT_EQ(recording->directory, folder);
    EXPECT_EQ(recording->arguments,
              (std::vector<std::string>{"-cbauth", "two words", "a\"b", "C:\\dir\\", "", "plain"}));
}

// A bare program name is the file in the folder the caller names: a file of
// that name in the current folder or in PATH could be anyone's.
TEST(Process, CommandLineProgramIsTakenFromTheProgramFolderOnly)
{
    const std::string name = "zarncloud.exe";
    // Each row says where a program of this name exists. Only the launcher folder counts, so the
    // start succeeds exactly when inProgramFolder is set.
    const struct {
        bool inProgramFolder;
        bool here;
        bool inPath;
    } cases[] = {
        {true, true, true},
        {true, false, false},
        {false, true, false},
        {false, false, true},
        {false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "program folder " << c.inProgramFolder << ", here " << c.here
                                        << ", PATH " << c.inPath);
        TemporaryDirectory dir;
        for (const char* folder : {"launcher", "here", "path"})
            std::filesystem::create_directories(dir / folder);
        if (c.inProgramFolder)
            WriteRecordingProgram(dir / ("launcher/" + name), dir / "launcher.record");
        if (c.here)
            WriteRecordingProgram(dir / ("here/" + name), dir / "here.record");
        if (c.inPath)
            WriteRecordingProgram(dir / ("path/" + name), dir / "path.record");
        ScopedEnvironment environment;
        // The test's path folder goes first on PATH, so a PATH search would reach it before any
        // system program.
        environment.Set("PATH", (dir / "path") + ":" + platform::EnvironmentValue("PATH").value_or("/usr/bin:/bin"));
        const CurrentDirectory current(dir / "here");

        int error = -1;
        // The program folder is passed with a trailing slash; the recorded program path is
        // expected without a doubled slash.
        const bool started =
            platform::StartCommandLine(name + " \"an argument\"", dir / "launcher/", std::string(), &error);
        EXPECT_EQ(started, c.inProgramFolder);
        if (c.inProgramFolder) {
            const auto recording = AwaitRecording(dir / "launcher.record");
            ASSERT_TRUE(recording);
            EXPECT_EQ(recording->program, dir / ("launcher/" + name));
            EXPECT_EQ(recording->arguments, std::vector<std::string>{"an argument"});
        } else {
            // Failing to start means nothing started: one start, one program.
            EXPECT_EQ(error, ENOENT) << platform::ErrorText(error);
        }
    }
}

TEST(Process, RelativeProgramPathMeansTheCallersFolderNotTheProgramsOne)
{
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "here/bin");
    std::filesystem::create_directories(dir / "work");
    WriteRecordingProgram(dir / "here/bin/zarn.exe", dir / "record");
    const CurrentDirectory current(dir / "here");

    // The quoted relative path resolves against the current folder (here), not against the second
    // argument's folder. The third argument sets the program's working folder.
    ASSERT_TRUE(platform::StartCommandLine(R"("bin/zarn.exe" -x)", dir / "elsewhere", dir / "work"));
    const auto recording = AwaitRecording(dir / "record");
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->directory, dir / "work");
    EXPECT_EQ(recording->program, dir / "here/bin/zarn.exe");
}

TEST(Process, RunProgramAndWaitReturnsTheExitCodeOnceTheProgramEnded)
{
    const struct {
        const char* script;
        int exitCode;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TemporaryDirectory dir;
        const std::string marker = dir / "ran";
        int exitCode = -1;
        // The script creates the marker first, so finding it after the call returns shows the call
        // waited for the program.
        ASSERT_TRUE(platform::RunProgramAndWait("sh", {"-c", std::string(": > \"$0\"; ") + c.script, marker},
                                                &exitCode));
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_TRUE(Exists(marker)) << "returned before the program ran";
    }
}

TEST(Process, NewStartsThatCannotStartFailWithTheSystemsCode)
{
    TemporaryDirectory dir;
    const struct {
        const char* what;
        std::function<bool(int*)> start;
    } cases[] = {
        {"command line naming no program anywhere",
         [](int* error) { return platform::StartCommandLine("zarn-no-such-program.exe /t", "/usr/bin", "", error); }},
        {"empty command line", [](int* error) { return platform::StartCommandLine(" \t", "/bin", "", error); }},
        {"missing working directory",
         [&](int* error) { return platform::StartProgram("sh", {"-c", "true"}, dir / "missing", error); }},
        {"parameters for a missing program",
         [&](int* error) { return platform::StartProgramWithParameters(dir / "missing", "a b", "", error); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int error = -1;
        EXPECT_FALSE(c.start(&error));
        EXPECT_EQ(error, ENOENT) << platform::ErrorText(error);
        EXPECT_EQ(platform::LastError(), ENOENT);
    }
    // This call is given no error pointer, so its code is read from LastError.
    EXPECT_FALSE(platform::RunProgramAndWait(dir / "missing", {}));
    EXPECT_EQ(platform::LastError(), ENOENT);
}
