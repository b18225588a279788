/*
 * Starts one program through the launcher's runner settings and returns its exit code. Options
 * come in pairs before PROGRAM, and the remaining words form its command line. The settings loaded
 * for the program's folder are then narrowed by --data-dir, --prefix and --runner. A Windows
 * program gets its prefix created first when it is not ready, and setup or start failures exit
 * with kExitCannotStart.
 */
#include "RunCommand.h"

#include <cstdio>
#include <filesystem>

#include "ExitCodes.h"
#include "settings/RunnerConfiguration.h"
#include "platform/CommandLine.h"
#include "platform/ExecutableKind.h"
#include "platform/Runner.h"
#include "platform/ShellCommandLine.h"

namespace zarntool {
namespace {

constexpr int kExitCannotStart = 127;

int Wrong(const char* why)
{
    std::fprintf(stderr, "zarntool run: %s\n", why);
    return kExitUsage;
}

bool SetRunner(const std::string& value, platform::RunnerSettings* settings)
{
    if (value == "system") {
        settings->kind = platform::RunnerKind::SystemWine;
        return true;
    }
    const size_t equals = value.find('=');
    // Needs "KIND=DIR" with a nonempty DIR; "proton=" or a bare "custom" is refused.
    if (equals == std::string::npos || equals + 1 == value.size())
        return false;
    const std::string kind = value.substr(0, equals);
    settings->folder = value.substr(equals + 1);
    if (kind == "custom")
        settings->kind = platform::RunnerKind::CustomWine;
    else if (kind == "proton")
        settings->kind = platform::RunnerKind::Proton;
    else
        return false;
    return true;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments)
{
    std::string runner;
    std::string prefix;
    std::string dataDirectory;
    std::string workingDirectory;
    size_t i = 0;
    // Every word starting with "--" before PROGRAM takes the next word as its value; words after
    // PROGRAM, dashes or not, go to the program.
    for (; i < arguments.size() && arguments[i].starts_with("--"); i += 2) {
        if (i + 1 >= arguments.size())
            return Wrong("an option without its value");
        const std::string& option = arguments[i];
        const std::string& value = arguments[i + 1];
        if (option == "--runner")
            runner = value;
        else if (option == "--prefix")
            prefix = value;
        else if (option == "--data-dir")
            dataDirectory = value;
        else if (option == "--dir")
            workingDirectory = value;
        else
            return Wrong("unknown option");
    }
    if (i >= arguments.size())
        return Wrong("expected PROGRAM");
    std::error_code error;
    const std::string program = std::filesystem::absolute(arguments[i], error).string();
    std::string commandLine;
    // Words are joined with single spaces, so "game.exe -w 1" gives the command line "-w 1".
    for (size_t word = i + 1; word < arguments.size(); ++word)
        commandLine += (commandLine.empty() ? "" : " ") + arguments[word];
    const std::string programDirectory = std::filesystem::path(program).parent_path().string();
    if (workingDirectory.empty())
        workingDirectory = programDirectory;

    // The launcher's own settings, for this installation.
    platform::RunnerSettings settings = LoadRunnerSettings(programDirectory, dataDirectory);
    // Without --data-dir the stored prefix and log path are not used; a prefix then comes only
    // from --prefix.
    if (dataDirectory.empty()) {
        settings.prefix.clear();
        settings.logFile.clear();  // the runner's output is ours
    }
    if (!prefix.empty())
        settings.prefix = std::filesystem::absolute(prefix, error).string();
    if (!runner.empty() && !SetRunner(runner, &settings))
        return Wrong("--runner takes system, custom=DIR or proton=DIR");
    // Whatever the program does, it is waited for.
    settings.earlyExitMs = 0;

    // Only a Windows program needs the prefix; a nonzero result from CreatePrefix is a failure,
    // with the setup's exit code in exitCode.
    if (platform::DetectExecutableKind(program) == platform::ExecutableKind::Windows && !platform::PrefixReady(settings)) {
        std::printf("setting up the prefix %s (first start only)\n", settings.prefix.c_str());
        std::fflush(stdout);
        int exitCode = -1;
        if (const int code = platform::CreatePrefix(settings, &exitCode)) {
            std::fprintf(stderr, "zarntool run: %s (exit code %d)%s%s\n", platform::RunnerErrorText(code).c_str(),
                         exitCode, settings.logFile.empty() ? "" : "; log ", settings.logFile.c_str());
            return kExitCannotStart;
        }
    }
    // Printed before the start, so it is there even when the program never ends.
    const bool windows = platform::DetectExecutableKind(program) == platform::ExecutableKind::Windows;
    platform::RunnerCommand command;
    // A native program's printed argv is the program followed by its split command line. A Windows
    // program's comes from BuildRunnerCommand and is left out when that returns nonzero.
    if (!windows) {
        command.argv = platform::SplitWindowsCommandLine(commandLine);
        command.argv.insert(command.argv.begin(), program);
    }
    if (!windows || platform::BuildRunnerCommand(settings, program, platform::SplitShellCommandLine(commandLine),
                                                 &command) == 0)
        std::printf("command: %s\n", platform::DescribeCommand(command).c_str());
    std::fflush(stdout);

    const platform::StartReport report =
        platform::StartParametersWithRunner(settings, program, commandLine, workingDirectory, true);
    // A nonzero error means the program did not start; otherwise its exit code is printed and
    // becomes this command's exit code.
    if (report.error != 0) {
        std::fprintf(stderr, "zarntool run: cannot start %s: %s%s%s\n", program.c_str(), report.DescribeError().c_str(),
                     settings.logFile.empty() ? "" : "; log ", settings.logFile.c_str());
        return kExitCannotStart;
    }
    std::printf("exit code: %d\n", report.exitCode);
    return report.exitCode;
}

}  // namespace zarntool
