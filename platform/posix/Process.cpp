#include "platform/Process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <thread>

#include "ErrorState.h"
#include "SpawnSetup.h"
#include "platform/CommandLine.h"
#include "platform/FileSystem.h"

extern char** environ;

namespace platform {
namespace {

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

// Returns 0 or the system error code.
int Spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::string& workingDirectory, pid_t* pid)
{
    detail::SpawnSetup setup;
    if (const int error = setup.Configure(workingDirectory))
        return error;

    const std::string path = ProgramPathFor(program, workingDirectory);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // glibc reports a failed exec (missing program, no permission) here, not
    // as an exit status of the child.
    return ::posix_spawnp(pid, path.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environ);
}

int ExitCode(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments, int* errorCode)
{
    return StartProgram(program, arguments, std::string(), errorCode);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& workingDirectory, int* errorCode)
{
    pid_t pid = -1;
    if (const int error = Spawn(program, arguments, workingDirectory, &pid))
        return Failed(error, errorCode);
    ReapWhenDone(pid);
    return Succeeded(errorCode);
}

bool StartProgramWithParameters(const std::string& program, const std::string& parameters,
                                const std::string& workingDirectory, int* errorCode)
{
    return StartProgram(program, SplitWindowsCommandLine(parameters), workingDirectory, errorCode);
}

bool StartCommandLine(const std::string& commandLine, const std::string& programDirectory,
                      const std::string& workingDirectory, int* errorCode)
{
    std::vector<std::string> arguments = SplitWindowsCommandLine(commandLine);
    if (arguments.empty() || arguments.front().empty())
        return Failed(ENOENT, errorCode);
    // With a separator the path reaches posix_spawnp as it is, so PATH is never searched.
    const std::string& name = arguments.front();
    const std::string program =
        name.find(kPathSeparator) == std::string::npos ? JoinPath(programDirectory, name) : name;
    if (program.find(kPathSeparator) == std::string::npos)
        return Failed(ENOENT, errorCode);
    arguments.erase(arguments.begin());
    return StartProgram(program, arguments, workingDirectory, errorCode);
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
        *exitCode = ExitCode(status);
    return true;
}

}  // namespace platform
