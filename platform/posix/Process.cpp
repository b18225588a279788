#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <filesystem>
#include <system_error>
#include <thread>

#include "ErrorState.h"
#include "SpawnSetup.h"
#include "platform/CommandLine.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/Runner.h"

extern char** environ;

namespace platform {
namespace detail {

// Each child gets a thread that waits for it, so it leaves no zombie. Ignoring
// SIGCHLD or reaping in a SIGCHLD handler would steal the exit status from
// every other waitpid in the process; a double fork would have to start the
// program from a forked copy of a threaded process, where only
// async-signal-safe calls are allowed.
void ReapWhenDone(pid_t pid)
{
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the program still runs, and its zombie goes
        // when we exit.
    }
}

int ExitCode(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace detail

namespace {

bool Failed(int error, int* errorCode)
{
    detail::SetLastError(error);
    if (errorCode)
        *errorCode = error;
    return false;
}

bool Succeeded(int* errorCode)
{
    if (errorCode)
        *errorCode = 0;
    return true;
}

// A relative path names a file below the caller's folder, as on Windows;
// posix_spawn would look for it after changing to the child's folder.
std::string ProgramPathFor(const std::string& program, const std::string& workingDirectory)
{
    if (workingDirectory.empty() || IsAbsolutePath(program) || program.find(kPathSeparator) == std::string::npos)
        return program;
    std::error_code error;
    const auto absolute = std::filesystem::absolute(program, error);
    return error ? program : absolute.string();
}

// Ours with `overrides` set over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& overrides)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                          [&](const auto& override) { return override.first == name; });
        if (!replaced)
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : overrides)
        entries.push_back(name + "=" + value);
    return entries;
}

}  // namespace

int detail::SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const SpawnOptions& options, pid_t* pid)
{
    detail::SpawnSetup setup;
    if (const int error = setup.Configure(options.workingDirectory))
        return error;
    if (!options.outputFile.empty()) {
        if (const int error = setup.RedirectOutput(options.outputFile))
            return error;
    }

    const std::string path = ProgramPathFor(program, options.workingDirectory);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    std::vector<std::string> entries;
    std::vector<char*> envp;
    char** environment = environ;
    if (!options.environment.empty()) {
        entries = EnvironmentWith(options.environment);
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        environment = envp.data();
    }

    // glibc reports a failed exec (missing program, no permission) here, not
    // as an exit status of the child.
    return ::posix_spawnp(pid, path.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environment);
}

namespace {

int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingDirectory, pid_t* pid)
{
    detail::SpawnOptions options;
    options.workingDirectory = workingDirectory;
    return detail::SpawnProgram(program, arguments, options, pid);
}

bool Reported(const StartReport& report, int* errorCode)
{
    return report.error ? Failed(report.error, errorCode) : Succeeded(errorCode);
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, int* errorCode)
{
    return StartProgram(program, arguments, std::string(), errorCode);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory, int* errorCode)
{
    return Reported(StartWithRunner(CurrentRunnerSettings(), program, arguments, workingDirectory), errorCode);
}

bool StartProgramWithParameters(const std::string& program, const std::string& parameters,
                                const std::string& workingDirectory, int* errorCode)
{
    return Reported(StartParametersWithRunner(CurrentRunnerSettings(), program, parameters, workingDirectory),
                    errorCode);
}

bool StartCommandLine(const std::string& commandLine, const std::string& programDirectory,
                      const std::string& workingDirectory, int* errorCode)
{
    return Reported(
        StartCommandLineWithRunner(CurrentRunnerSettings(), commandLine, programDirectory, workingDirectory),
        errorCode);
}

bool RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments, int* exitCode)
{
    pid_t pid = -1;
    if (const int error = Spawn(program, arguments, std::string(), &pid))
        return Failed(error, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return detail::Fail(false);
    }
    if (exitCode)
        *exitCode = detail::ExitCode(status);
    return true;
}

std::optional<std::string> ProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                                         int timeoutMs, size_t limit, int* exitCode)
{
    // A file rather than a pipe: whatever the program leaves running may keep
    // a pipe open long after the program itself ended.
    const std::string folder = EnvironmentValue("TMPDIR").value_or("/tmp");
    std::string name = JoinPath(folder.empty() ? "/tmp" : folder, "zarn-output-XXXXXX");
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return detail::Fail(std::optional<std::string>());
    detail::SpawnOptions options;
    options.outputFile = name;
    pid_t pid = -1;
    const int error = detail::SpawnProgram(program, arguments, options, &pid);
    ::unlink(name.c_str());
    if (error) {
        ::close(fd);
        detail::SetLastError(error);
        return std::nullopt;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int status = 0;
    bool ended = false;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            ended = done == pid;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        // Its own session and process group: this reaches what it started too.
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ::close(fd);
        detail::SetLastError(ETIMEDOUT);
        return std::nullopt;
    }
    std::string output(limit, '\0');
    size_t filled = 0;
    while (filled < limit) {
        const ssize_t got = ::pread(fd, output.data() + filled, limit - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    output.resize(filled);
    if (exitCode)
        *exitCode = detail::ExitCode(status);
    return output;
}

}  // namespace platform
