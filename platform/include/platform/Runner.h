#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// How Windows programs (the game, the cloud client) start on this system.
enum class RunnerKind {
    SystemWine,  // wine64 or wine on PATH, else Debian's /usr/lib/wine/wine64
    CustomWine,  // a Wine build's folder holding bin/wine64 or bin/wine
    Proton,      // a Proton folder: umu-run when installed, else "proton run"
};

struct RunnerSettings {
    RunnerKind kind = RunnerKind::SystemWine;
    std::string folder;          // CustomWine and Proton
    bool gamemode = false;       // gamemoderun in front, when installed
    bool mangohud = false;       // mangohud in front, when installed
    std::string launchTemplate;  // e.g. "taskset -c 0-3 %command%"; empty: the command alone
    bool esync = true;
    bool fsync = true;
    bool dxvkHud = false;
    std::string extraVariables;  // "NAME=value" lines; blank lines and "#" lines are skipped
    std::string prefix;          // the installation's prefix folder; empty: the runner's default
    std::string logFile;         // the runner's output, the last few runs; empty: our own output
    // A runner that ends within this time with an error is reported as
    // kErrorRunnerExited; a start that returns at once cannot see it.
    int earlyExitMs = 3000;
};

// Errors beyond the system's codes, like the transport's WinHTTP numbers.
enum RunnerError : int {
    kErrorNoWine = 14001,            // no Wine installed
    kErrorCustomWineFolder = 14002,  // the folder holds no bin/wine64 or bin/wine
    kErrorProtonFolder = 14003,      // the folder holds no proton
    kErrorLaunchTemplate = 14004,    // the template has no %command%
    kErrorExtraVariables = 14005,    // a line is not NAME=value
    kErrorPrefixCreation = 14006,    // wineboot failed or did not end
    kErrorRunnerExited = 14007,      // the runner ended at once with an error
};

// A readable text for a runner error or a system error code.
std::string RunnerErrorText(int code);

// Looks a program up: a name in PATH, a path as it is; the full path when it
// is an executable file, else empty. Tests pass their own.
using ProgramFinder = std::function<std::string(const std::string& nameOrPath)>;
std::string FindProgram(const std::string& nameOrPath);

// The program `settings` start Windows programs with: the Wine loader, or
// Proton's script; empty when there is none.
std::string FindRunnerProgram(const RunnerSettings& settings, const ProgramFinder& find = FindProgram);

struct RunnerCommand {
    std::vector<std::string> argv;                                 // argv[0] is started as it is
    std::vector<std::pair<std::string, std::string>> environment;  // set over ours
};

// The command that starts the Windows program `program` with `arguments`
// through `settings`; 0, or a runner error code with `command` untouched.
int BuildRunnerCommand(const RunnerSettings& settings, const std::string& program,
                       const std::vector<std::string>& arguments, RunnerCommand* command,
                       const ProgramFinder& find = FindProgram);

// The command's words as a person would type them in a shell, for logs and
// for `zarntool run`.
std::string DescribeCommand(const RunnerCommand& command);

// The prefix has been set up (wineboot finished in it once).
bool PrefixReady(const RunnerSettings& settings);
// Sets up the prefix with "wineboot -i" and waits for it, at most
// `timeoutMs`. 0, or an error code (kErrorPrefixCreation with `*exitCode`,
// -1 when it did not end in time). Blocks: keep it off the window thread.
int CreatePrefix(const RunnerSettings& settings, int* exitCode, int timeoutMs = 180000,
                 const ProgramFinder& find = FindProgram);

// The runner the plain StartProgram calls use for Windows programs. Thread-safe.
void SetRunnerSettings(const RunnerSettings& settings);
RunnerSettings CurrentRunnerSettings();

// What a start did.
struct StartReport {
    int error = 0;                // 0, a system error code or a runner error
    int exitCode = -1;            // the program's exit code once it ended (128 + signal)
    bool throughRunner = false;
    RunnerCommand command;        // what was started
    std::string DescribeError() const;
};

// Starts `program` as StartProgram does; a Windows program goes through
// `runner` and its argv reaches the program unchanged. With `wait` it returns
// once the program ended, with its exit code. A bare name is looked up in PATH
// and starts natively.
StartReport StartWithRunner(const RunnerSettings& runner, const std::string& program,
                            const std::vector<std::string>& arguments, const std::string& workingDirectory,
                            bool wait = false);
// A Windows-style parameter string: split with SplitShellCommandLine for a
// Windows program, with SplitWindowsCommandLine otherwise.
StartReport StartParametersWithRunner(const RunnerSettings& runner, const std::string& program,
                                      const std::string& parameters, const std::string& workingDirectory,
                                      bool wait = false);
// A whole command line whose first argument names the program, found as
// StartCommandLine finds it.
StartReport StartCommandLineWithRunner(const RunnerSettings& runner, const std::string& commandLine,
                                       const std::string& programDirectory, const std::string& workingDirectory,
                                       bool wait = false);

}  // namespace platform
