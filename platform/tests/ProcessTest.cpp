#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/Error.h"
#include "platform/Process.h"
#include "support/TemporaryDirectory.h"

using testsupport::ReadWholeFile;
using testsupport::TemporaryDirectory;

namespace {

// Waits for `condition`; gives up after long enough that only a fault explains it.
bool Eventually(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The shell scripts write their result beside the file and move it into
// place, so a file that exists is complete.
constexpr const char* kWriteArguments = R"(printf '%s\n' "$@" > "$0.part" && mv "$0.part" "$0")";

struct ProcessStat {
    char state = '?';
    long parent = 0;
    long session = 0;
};

// From /proc/<pid>/stat: "pid (name) state ppid pgrp session ...".
std::optional<ProcessStat> ReadStat(long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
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
    ASSERT_TRUE(platform::StartProgram("sh", {"-c", script, pidFile, go, done}));
    EXPECT_FALSE(Exists(done)) << "StartProgram waited for the program";

    ASSERT_TRUE(Eventually([&] { return Exists(pidFile); }));
    const long pid = std::stol(ReadWholeFile(pidFile));
    const auto running = ReadStat(pid);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->parent, ::getpid());
    EXPECT_EQ(running->session, pid) << "the program should run in a session of its own";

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
        EXPECT_FALSE(platform::StartProgram(c.program, {"/t", dir / "out"}, &error));
        EXPECT_EQ(error, c.error) << platform::ErrorText(error);
        EXPECT_EQ(platform::LastError(), c.error);
        EXPECT_FALSE(platform::StartProgram(c.program, {}));
    }
}
