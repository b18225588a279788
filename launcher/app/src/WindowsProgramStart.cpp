/*
 * Starts Windows programs through a runner configured from the launcher and data folders, first
 * making sure the runner's prefix exists. Each start loads the settings and calls PrepareFor.
 * PrepareFor creates a missing prefix on a worker thread while a progress view, or a 50 ms poll,
 * waits. The platform's start report then goes to Finish. Errors that have a message number are
 * shown to the player and return Reported; others return Failed for the caller to handle, with the
 * code stored through errorCode.
 */
#include "app/WindowsProgramStart.h"

#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "host/PrefixProgressView.h"
#include "settings/RunnerConfiguration.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"
#include "host/TextTable.h"
#include "platform/CommandLine.h"
#include "platform/ExecutableKind.h"
#include "platform/FileSystem.h"

namespace {

constexpr int kNoWineText = 661;
constexpr int kCustomWineFolderText = 662;
constexpr int kProtonFolderText = 663;
constexpr int kPrefixCreationText = 664;
constexpr int kRunnerExitedText = 665;
constexpr int kRunnerSettingsText = 666;

// Maps runner errors to message numbers; 0 means there is no table text, and both runner-settings
// errors share one text.
int TextFor(int error)
{
    switch (error) {
    case platform::kErrorNoWine:
        return kNoWineText;
    case platform::kErrorCustomWineFolder:
        return kCustomWineFolderText;
    case platform::kErrorProtonFolder:
        return kProtonFolderText;
    case platform::kErrorPrefixCreation:
        return kPrefixCreationText;
    case platform::kErrorRunnerExited:
        return kRunnerExitedText;
    case platform::kErrorLaunchTemplate:
    case platform::kErrorExtraVariables:
        return kRunnerSettingsText;
    default:
        return 0;
    }
}

// The table's texts hold "%d" for the exit code and "%s" for a path; a
// launch command's "%command%" stays as it is.
std::string Filled(std::string text, int exitCode, const std::string& path)
{
    // Only the first "%d" and the first "%s" are replaced. For example, "exit %d, see %s" with 3
    // and "/tmp/log" gives "exit 3, see /tmp/log".
    if (const size_t at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(exitCode));
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

void Show(int error, int exitCode, const platform::RunnerSettings& settings)
{
    // Starts from the error box for the numbered text, then replaces its text with the filled
    // runner message.
    Message message = ErrorBoxMessage(TextFor(error));
    message.errorCode = error;
    message.text = WindowsProgramStart::RunnerMessage(error, exitCode, settings);
    Ui().ShowMessage(message);
}

void WaitFor(PrefixProgressView* view, const std::atomic<bool>& done)
{
    // The acquire load pairs with the worker's release store, so error and exitCode, written
    // before done, are visible once done reads true.
    const auto finished = [&done] { return done.load(std::memory_order_acquire); };
    if (view) {
        view->WaitUntil(finished);
        return;
    }
    // Without a progress view, this polls every 50 ms.
    while (!finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

WindowsProgramStart::WindowsProgramStart(std::string launcherDirectory, std::string dataDirectory)
    : launcherDirectory_(std::move(launcherDirectory)), dataDirectory_(std::move(dataDirectory))
{
}

platform::RunnerSettings WindowsProgramStart::Settings() const
{
    return LoadRunnerSettings(launcherDirectory_, dataDirectory_);
}

std::string WindowsProgramStart::RunnerMessage(int error, int exitCode, const platform::RunnerSettings& settings)
{
    const int number = TextFor(error);
    // Errors without a table text fall back to the platform's own wording.
    if (number == 0)
        return platform::RunnerErrorText(error);
    // Folder errors point at the configured folder; every other error points at the log file.
    const bool aboutFolder = error == platform::kErrorCustomWineFolder || error == platform::kErrorProtonFolder;
    return Filled(Texts().Text(number), exitCode, aboutFolder ? settings.folder : settings.logFile);
}

bool WindowsProgramStart::PrepareFor(const std::string& program, const platform::RunnerSettings& settings) const
{
    // A program the system starts itself, or one it refuses, needs no prefix.
    if (!platform::HasDirectoryPart(program) ||
        platform::DetectExecutableKind(program) != platform::ExecutableKind::Windows || platform::PrefixReady(settings))
        return true;
    // No window about a long first start when there is nothing to start it with.
    platform::RunnerCommand probe;
    // Building a command with no arguments only probes for a usable runner. Its error is shown
    // with exit code -1, since nothing ran.
    if (const int error = platform::BuildRunnerCommand(settings, program, {}, &probe)) {
        Show(error, -1, settings);
        return false;
    }
    PrefixProgressView* view = PrefixProgress();
    if (view)
        view->PrefixCreationStarted();
    std::atomic<bool> done{false};
    int error = 0;
    int exitCode = -1;
    // Captures by reference; error and exitCode are read only after join or after the inline call
    // returns, so no lock is needed.
    const auto create = [&] {
        error = platform::CreatePrefix(settings, &exitCode);
        done.store(true, std::memory_order_release);
    };
    // std::thread throws system_error when it cannot start a thread, which sends creation to the
    // catch below to run on this thread.
    try {
        std::thread worker(create);
        WaitFor(view, done);
        worker.join();
    } catch (const std::system_error&) {
        // No thread to spare: the wait happens here.
        create();
    }
    // PrefixCreationEnded follows on both the threaded path and the inline path.
    if (view)
        view->PrefixCreationEnded();
    if (error != 0) {
        Show(error, exitCode, settings);
        return false;
    }
    return true;
}

WindowsProgramStart::Result WindowsProgramStart::Finish(const platform::StartReport& report,
                                                        const platform::RunnerSettings& settings,
                                                        int* errorCode) const
{
    // The code is stored even on success, where it is 0.
    if (errorCode)
        *errorCode = report.error;
    if (report.error == 0)
        return Result::Started;
    // Errors without a message number are left to the caller to report.
    if (TextFor(report.error) == 0)
        return Result::Failed;
    Show(report.error, report.exitCode, settings);
    return Result::Reported;
}

WindowsProgramStart::Result WindowsProgramStart::StartWithParameters(const std::string& program,
                                                                     const std::string& parameters,
                                                                     const std::string& workingDirectory,
                                                                     int* errorCode) const
{
    const platform::RunnerSettings settings = Settings();
    // A refused prepare has already shown its message, hence Reported.
    if (!PrepareFor(program, settings))
        return Result::Reported;
    return Finish(platform::StartParametersWithRunner(settings, program, parameters, workingDirectory), settings,
                  errorCode);
}

WindowsProgramStart::Result WindowsProgramStart::StartCommandLine(const std::string& commandLine,
                                                                  const std::string& programDirectory,
                                                                  const std::string& workingDirectory,
                                                                  int* errorCode) const
{
    const platform::RunnerSettings settings = Settings();
    // Only the first word names the program. A bare name is joined to programDirectory, so a
    // relative "game.exe -x" prepares the one in that folder.
    const auto words = platform::SplitWindowsCommandLine(commandLine);
    // An empty command line skips preparation and goes straight to the runner start.
    if (!words.empty()) {
        const std::string& name = words.front();
        const std::string program =
            platform::HasDirectoryPart(name) ? name : platform::JoinPath(programDirectory, name);
        if (!PrepareFor(program, settings))
            return Result::Reported;
    }
    return Finish(platform::StartCommandLineWithRunner(settings, commandLine, programDirectory, workingDirectory),
                  settings, errorCode);
}
