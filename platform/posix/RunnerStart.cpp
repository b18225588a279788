/*
 * Starts programs on POSIX, sending Windows executables through a runner command built by
 * BuildRunnerCommand and running other programs directly, and creates a runner prefix with
 * wineboot. The three public entry points find the program and its argument list, ask
 * IsWindowsProgram what kind of program it is, and pass everything to Start. Start spawns the
 * child detached, then waits for it, watches it for an early exit, or hands it to a reaping
 * thread. Runner launches and prefix creation first rotate the runner log through BeginLog, so the
 * child's output is appended under a fresh header line. Failures go into the StartReport and the
 * last-error state.
 */
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>

#include "ErrorState.h"
#include "SpawnSetup.h"
#include "WholeFile.h"
#include "platform/CommandLine.h"
#include "platform/Error.h"
#include "platform/ExecutableKind.h"
#include "platform/FileSystem.h"
#include "platform/Runner.h"
#include "platform/ShellCommandLine.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Every run's section in the log begins with a line starting with this marker, and BeginLog finds
// run boundaries by these lines.
constexpr std::string_view kRunMarker = "==== ";
constexpr size_t kKeptRuns = 5;  // with the one starting now
constexpr size_t kLogLimit = 256 * 1024;
// Sleep between WNOHANG polls in AwaitExit while a deadline is pending.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// The log keeps the last few runs, each under a line naming its command, and
// stays small even when one run was chatty.
void BeginLog(const std::string& path, const std::string& description)
{
    // An empty path means no log is configured, so nothing is read or written.
    if (path.empty())
        return;
    std::string log = detail::ReadWholeFile(path).value_or(std::string());
    std::vector<size_t> runs;
    // `at` moves to the start of each following line, and the header test runs once per line.
    for (size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
        if (std::string_view(log).substr(at).starts_with(kRunMarker))
            runs.push_back(at);
        // For a last line without a newline, find returns npos and npos + 1 wraps to 0, which
        // would restart the loop forever.
        if (log.find('\n', at) == std::string::npos)
            break;
    }
    // Example: six headers at offsets 0, 100, 200, 300, 400 and 500 give runs[6 - 4] = 200, so
    // bytes before 200 go and four older runs remain beside the new one.
    if (runs.size() >= kKeptRuns)
        log.erase(0, runs[runs.size() - (kKeptRuns - 1)]);
    // The cut falls just past the first newline inside the last kLogLimit bytes, so no partial
    // line is kept; with no newline there, the whole old log is dropped.
    if (log.size() > kLogLimit) {
        const size_t cut = log.find('\n', log.size() - kLogLimit);
        log.erase(0, cut == std::string::npos ? log.size() : cut + 1);
    }
    // Keeps the new header on a line of its own.
    if (!log.empty() && log.back() != '\n')
        log += '\n';
    // If localtime_r fails, the timestamp stays empty and the header is only the marker, a space
    // and the description.
    char when[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    log += std::string(kRunMarker) + when + " " + description + "\n";
    // The folder must exist before the file can be written here and before the child's output is
    // appended to it.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        CreateDirectories(parent.string());
    detail::ReplaceWholeFile(path, log, 0600);
}

// Waits for `pid` at most until `deadline` (none: for as long as it runs).
// True with its exit code once it ended.
bool AwaitExit(pid_t pid, std::optional<Clock::time_point> deadline, int* exitCode)
{
    for (;;) {
        int status = 0;
        // With a deadline, WNOHANG makes waitpid return 0 while the child runs, so the loop can
        // check the clock; without one, the call blocks.
        const pid_t ended = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
        if (ended == pid) {
            *exitCode = detail::ExitCode(status);
            return true;
        }
        // EINTR is retried; any other failure ends the wait and reports -1 as the exit code.
        if (ended < 0 && errno != EINTR) {
            *exitCode = -1;
            return true;
        }
        // The clock is checked only after a waitpid attempt, so even a deadline that has already
        // passed gets one check.
        if (deadline && Clock::now() >= *deadline)
            return false;
        if (deadline)
            std::this_thread::sleep_for(kPollInterval);
    }
}

// The child may be started in another working directory, where a relative path would name a
// different file; if resolving fails, the path is returned unchanged.
std::string AbsoluteProgram(const std::string& program)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(program, error);
    return error ? program : absolute.string();
}

StartReport Start(const RunnerSettings& runner, bool windows, const std::string& program,
                  const std::vector<std::string>& arguments, const std::string& workingDirectory, bool wait)
{
    StartReport report;
    detail::SpawnOptions options;
    options.workingDirectory = workingDirectory;
    if (windows) {
        report.throughRunner = true;
        if (const int error = BuildRunnerCommand(runner, AbsoluteProgram(program), arguments, &report.command)) {
            report.error = error;
            detail::SetLastError(error);
            return report;
        }
        options.environment = report.command.environment;
        options.outputFile = runner.logFile;
        // The arguments may carry the session token, and the log outlives
        // the game and goes into environment reports: it names only how many.
        RunnerCommand logged;
        // Built without arguments, only for the log description; its error is ignored because the
        // real command was already built.
        BuildRunnerCommand(runner, AbsoluteProgram(program), {}, &logged);
        BeginLog(runner.logFile, DescribeCommand(logged) + " (" + std::to_string(arguments.size()) +
                                     " arguments, not logged)");
    } else {
        report.command.argv.push_back(program);
        report.command.argv.insert(report.command.argv.end(), arguments.begin(), arguments.end());
    }
    // argv[0] is passed separately as the program to spawn, and `rest` holds everything after it.
    const std::vector<std::string> rest(report.command.argv.begin() + 1, report.command.argv.end());
    pid_t pid = -1;
    if (const int error = detail::SpawnProgram(report.command.argv.front(), rest, options, &pid)) {
        report.error = error;
        detail::SetLastError(error);
        return report;
    }
    if (wait) {
        // Blocks until the child ends; the exit code lands in the report.
        AwaitExit(pid, std::nullopt, &report.exitCode);
        return report;
    }
    // Wine reports a program it cannot run by ending; the player should hear
    // of it rather than see nothing happen.
    if (windows && runner.earlyExitMs > 0 &&
        AwaitExit(pid, Clock::now() + std::chrono::milliseconds(runner.earlyExitMs), &report.exitCode)) {
        // Only a nonzero exit within the window is an error; a quick exit with code 0 returns a
        // plain report. If the window passes with the child still running, the child falls through
        // to the reaper.
        if (report.exitCode != 0) {
            report.error = kErrorRunnerExited;
            detail::SetLastError(report.error);
        }
        return report;
    }
    // Leaves the child to a reaping thread so it does not stay a zombie after it ends.
    detail::ReapWhenDone(pid);
    return report;
}

// Only a path is examined: a bare name is PATH's business and starts natively.
std::optional<bool> IsWindowsProgram(const std::string& program, StartReport* report)
{
    // A bare name is reported as not Windows.
    if (program.find(kPathSeparator) == std::string::npos)
        return false;
    int error = 0;
    const auto kind = DetectExecutableKind(program, &error);
    // Detection failed: nullopt, with the error in the report, and callers return that report as
    // it is.
    if (!kind) {
        report->error = error;
        return std::nullopt;
    }
    return *kind == ExecutableKind::Windows;
}

}  // namespace

StartReport StartWithRunner(const RunnerSettings& runner, const std::string& program,
                            const std::vector<std::string>& arguments, const std::string& workingDirectory, bool wait)
{
    StartReport report;
    const auto windows = IsWindowsProgram(program, &report);
    if (!windows)
        return report;
    return Start(runner, *windows, program, arguments, workingDirectory, wait);
}

// Like StartWithRunner, but the arguments arrive as one string, which is split only once the kind
// of program is known.
StartReport StartParametersWithRunner(const RunnerSettings& runner, const std::string& program,
                                      const std::string& parameters, const std::string& workingDirectory, bool wait)
{
    StartReport report;
    const auto windows = IsWindowsProgram(program, &report);
    if (!windows)
        return report;
    const auto arguments = *windows ? SplitShellCommandLine(parameters) : SplitWindowsCommandLine(parameters);
    return Start(runner, *windows, program, arguments, workingDirectory, wait);
}

StartReport StartCommandLineWithRunner(const RunnerSettings& runner, const std::string& commandLine,
                                       const std::string& programDirectory, const std::string& workingDirectory,
                                       bool wait)
{
    StartReport report;
    const std::vector<std::string> words = SplitWindowsCommandLine(commandLine);
    // An empty line, or an empty first word, has no program to start.
    if (words.empty() || words.front().empty()) {
        report.error = ENOENT;
        detail::SetLastError(ENOENT);
        return report;
    }
    // With a separator the path reaches posix_spawnp as it is, so PATH is never searched.
    const std::string& name = words.front();
    const std::string program =
        name.find(kPathSeparator) == std::string::npos ? JoinPath(programDirectory, name) : name;
    // If the joined result still has no separator, the name is refused with ENOENT rather than
    // left to a PATH search.
    if (program.find(kPathSeparator) == std::string::npos) {
        report.error = ENOENT;
        detail::SetLastError(ENOENT);
        return report;
    }
    const auto windows = IsWindowsProgram(program, &report);
    if (!windows)
        return report;
    // The first word of either split is the program, so it is dropped from the arguments.
    std::vector<std::string> arguments = *windows ? SplitShellCommandLine(commandLine) : words;
    arguments.erase(arguments.begin());
    return Start(runner, *windows, program, arguments, workingDirectory, wait);
}

// Runs "wineboot -i" through the runner and waits up to timeoutMs. It returns 0 only when the run
// exits with code 0 and PrefixReady holds. exitCode is -1 on any path that gets no exit code.
int CreatePrefix(const RunnerSettings& settings, int* exitCode, int timeoutMs, const ProgramFinder& find)
{
    *exitCode = -1;
    // Only the runner and its variables: the wrappers and the template are for the game.
    RunnerSettings boot = settings;
    boot.gamemode = false;
    boot.mangohud = false;
    boot.launchTemplate.clear();
    RunnerCommand command;
    if (const int error = BuildRunnerCommand(boot, "wineboot", {"-i"}, &command, find))
        return error;
    // Only the prefix's parent folder is created here. When CreateDirectories fails without
    // setting an error, the result is ENOENT.
    if (!settings.prefix.empty()) {
        const std::string parent = std::filesystem::path(settings.prefix).parent_path().string();
        if (!parent.empty() && !CreateDirectories(parent))
            return LastError() != 0 ? LastError() : ENOENT;
    }
    BeginLog(settings.logFile, DescribeCommand(command));
    detail::SpawnOptions options;
    options.environment = command.environment;
    options.outputFile = settings.logFile;
    const std::vector<std::string> rest(command.argv.begin() + 1, command.argv.end());
    pid_t pid = -1;
    if (const int error = detail::SpawnProgram(command.argv.front(), rest, options, &pid))
        return error;
    if (!AwaitExit(pid, Clock::now() + std::chrono::milliseconds(timeoutMs), exitCode)) {
        // Its own session: the whole group goes.
        ::kill(-pid, SIGKILL);
        // Reaps the killed child so that no zombie remains; the exit code is then forced to -1 to
        // mark the timeout.
        AwaitExit(pid, std::nullopt, exitCode);
        *exitCode = -1;
        return kErrorPrefixCreation;
    }
    return *exitCode == 0 && PrefixReady(settings) ? 0 : kErrorPrefixCreation;
}

}  // namespace platform
