/*
 * Builds the command lines for the game, the cloud client and the pre-download program, and starts
 * them from the launcher directory. Tokens come from the shared OpenID manager when it holds one
 * and otherwise from the login session or the platform password. StartGame runs the start on a
 * worker thread while the caller keeps handling window events, then consumes the OpenID token.
 * LaunchCloudClient copies a ready OpenID token into the session first, so CloudCommandLine sends
 * it as the auth token. OfferPredownload asks the player at most once per launcher object.
 */
#include "app/GameLauncher.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "app/Configuration.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"
#include "platform/CommandLine.h"
#include "platform/FileContent.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/Process.h"
#include "platform/SystemCheck.h"

namespace {

constexpr int kCloudRunningText = 611;
constexpr int kCloudUnsupportedText = 612;
constexpr int kPredownloadCaption = 104;
constexpr int kPredownloadQuestion = 105;

// Values that come from servers go on a command line as one argument each,
// whatever characters they hold.
std::string Argument(const std::string& value)
{
    return platform::QuoteWindowsArgument(value);
}

// Always in quotes, as the pre-download program expects its first two values.
std::string QuotedArgument(const std::string& value)
{
    const std::string quoted = platform::QuoteWindowsArgument(value);
    return quoted.starts_with('"') ? quoted : "\"" + quoted + "\"";
}

std::string FirstLine(const std::string& path)
{
    return platform::ReadFirstLine(path).value_or(std::string());
}

}  // namespace

GameLauncher::GameLauncher(const LaunchFlags& flags, std::string launcherDirectory, std::string dataDirectory,
                           OpenIDManager& openId, LoginSession& login)
    : flags_(flags),
      launcherDirectory_(std::move(launcherDirectory)),
      dataDirectory_(std::move(dataDirectory)),
      openId_(openId),
      login_(login),
      programs_(launcherDirectory_, dataDirectory_)
{
}

// Only one token switch is added, chosen in this order: OpenID, then Epic, then the session token
// and user id joined by "@" for editions that are neither Steam nor store. A Steam or store
// edition without an OpenID token gets no token at all. With that and memoryOption set, the result
// is " -reboot -optimize".
std::string GameLauncher::GameParameters(bool memoryOption) const
{
    std::string parameters = " -reboot";
    if (openId_.TokenReady())
        parameters += " -optoken " + Argument(openId_.Token());
    else if (flags_.epic)
        parameters += " -epictoken " + Argument(flags_.platformPassword);
    else if (!flags_.steam && !flags_.store)
        parameters += " -sgtoken " + Argument(login_.sessionToken + "@" + login_.userId);
    if (memoryOption)
        parameters += " -optimize";
    return parameters;
}

bool GameLauncher::RunGameStart(bool memoryOption)
{
    const std::string program = launcherDirectory_ + kGameProgram;
    const std::string parameters = GameParameters(memoryOption);
    using Result = WindowsProgramStart::Result;
    // Platform editions start with an empty working directory and skip the length check below.
    if (flags_.PlatformEdition())
        return programs_.StartWithParameters(program, parameters, std::string()) == Result::Started;
    // The whole command line had to fit the system's buffer.
    if (program.size() + 1 + parameters.size() + 1 > kGameCommandLineBuffer)
        return false;
    return programs_.StartWithParameters(program, parameters, launcherDirectory_) == Result::Started;
}

bool GameLauncher::StartGame(const EventWait& wait)
{
    // A missing MemoryOptimize entry counts as 1, so -optimize is on unless the entry holds some
    // other number.
    const bool memoryOption = ManagementInt("MemoryOptimize", 1) == 1;
    std::atomic<bool> done{false};
    bool started = false;
    // The lambda captures locals by reference, so the join below must come before they go out of
    // scope.
    std::thread worker([&] {
        started = RunGameStart(memoryOption);
        done.store(true, std::memory_order_release);
        if (wait.wake)
            wait.wake();
    });
    // Each round sleeps until an event comes; the worker's wake is one, so
    // the loop ends without testing in a busy loop.
    if (wait.handleEvents && wait.wake) {
        do
            wait.handleEvents();
        while (!done.load(std::memory_order_acquire));
    }
    worker.join();
    // Cleared here rather than on the worker: the window thread's timer reads
    // the OpenID state while it waits.
    openId_.ConsumeToken();
    return started;
}

std::string GameLauncher::CloudCommandLine() const
{
    std::string commandLine = kCloudProgram;
    // Under OpenID the session token holds the OpenID token, because LaunchCloudClient copies it
    // there first.
    if (openId_.TokenReady())
        commandLine += " -auth_token " + Argument(login_.sessionToken);
    else
        commandLine += " -userID " + Argument(login_.userId) + " -token " + Argument(login_.sessionToken);
    if (!login_.cloudServer.empty()) {
        static constexpr std::string_view kPrefix = " -cloudserver ";
        // The cut counts the prefix against kCloudServerPartLimit; quoting is applied to the
        // shortened value.
        const std::string server = login_.cloudServer.substr(0, kCloudServerPartLimit - kPrefix.size());
        commandLine += std::string(kPrefix) + Argument(server);
    }
    // At most kCloudCommandLineBuffer - 1 characters are kept.
    if (commandLine.size() > kCloudCommandLineBuffer - 1)
        commandLine.resize(kCloudCommandLineBuffer - 1);
    return commandLine;
}

void GameLauncher::StartCloudClient(const std::function<void()>& redrawButtons)
{
    // The system check comes before the running check; buttons are redrawn only when a launch is
    // actually attempted, and LaunchCloudClient's result is dropped.
    if (!platform::IsSupportedSystem()) {
        Ui().ShowMessage(ErrorBoxMessage(kCloudUnsupportedText));
        return;
    }
    if (platform::InstanceLock::Exists(kCloudLockName)) {
        Ui().ShowMessage(ErrorBoxMessage(kCloudRunningText));
        return;
    }
    if (redrawButtons)
        redrawButtons();
    LaunchCloudClient();
}

bool GameLauncher::LaunchCloudClient()
{
    if (openId_.TokenReady())
        login_.sessionToken = openId_.Token();
    int error = 0;
    // The client is the one beside the launcher, never a file of that name elsewhere.
    const auto result = programs_.StartCommandLine(CloudCommandLine(), launcherDirectory_, std::string(), &error);
    // Only Failed shows the warning; any other result besides Started returns false without a
    // message.
    if (result != WindowsProgramStart::Result::Failed)
        return result == WindowsProgramStart::Result::Started;
    char text[128];
    // The error code is printed as eight hex digits, so an error of 2 shows as 0x00000002.
    std::snprintf(text, sizeof text, "ZARNクラウドを起動できませんでした。(0x%08X)\n", static_cast<unsigned>(error));
    Message message;
    message.text = text;
    message.icon = MessageIcon::Warning;
    Ui().ShowWarning(message);
    return false;
}

// precede.txt must start with "version<TAB>digit". For version "1.2", the line "1.2\t3" gives 3,
// while "1.2\t12", a different version, or a missing file gives -1.
int GameLauncher::PredownloadedPart(const std::string& version) const
{
    const std::string line = FirstLine(dataDirectory_ + "precede.txt");
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.substr(0, tab) != version)
        return -1;
    const std::string index = line.substr(tab + 1);
    if (index.size() != 1 || index[0] < '0' || index[0] > '9')
        return -1;
    return index[0] - '0';
}

std::string GameLauncher::PredownloadParameters(const std::string& version, const std::string& dataDirectory,
                                                const std::string& baseUrl, int current, int language, int firstPart)
{
    // Only the version and the data directory get forced quotes; the base URL goes in as it is.
    // The patch lists run from firstPart to current inclusive, each followed by a space: for 2 and
    // 4 that is "patchlist2.txt patchlist3.txt patchlist4.txt ". When firstPart is above current,
    // no lists are added.
    std::string parameters = QuotedArgument(version) + " " + QuotedArgument(dataDirectory) + " " + baseUrl + " " +
                             std::to_string(current) + " " + std::to_string(language) + " ";
    for (int part = firstPart; part <= current; ++part)
        parameters += "patchlist" + std::to_string(part) + ".txt ";
    return parameters;
}

bool GameLauncher::OfferPredownload(const std::string& precedeBaseUrl, int languageIndex)
{
    // Nothing is offered when a pre-download is already running or the player was already asked.
    if (predownloadAsked_ || platform::InstanceLock::Exists(kPredownloadLockName))
        return false;
    const auto& management = Config().management.Entries();
    const auto version = management.find("PrecedeVersion");
    if (version == management.end() || FirstLine(dataDirectory_ + "version.ver") == version->second)
        return false;
    const int part = PredownloadedPart(version->second);
    // A missing PrecedeCurrent gives -1, and even part -1 is not below that, so nothing is
    // offered. With part -1 and current 3 the player is asked, and the lists start at part 0.
    const int current = ManagementInt("PrecedeCurrent", -1);
    if (part >= current)
        return false;
    // Set before asking, so an answer of no is not asked again.
    predownloadAsked_ = true;
    if (!Ui().AskYesNo(TableMessage(kPredownloadCaption, kPredownloadQuestion, MessageIcon::Question)))
        return false;
    // The start's result is not checked: true only means the player said yes.
    platform::StartProgramWithParameters(
        launcherDirectory_ + kPredownloadProgram,
        PredownloadParameters(version->second, dataDirectory_, precedeBaseUrl, current, languageIndex, part + 1),
        std::string());
    return true;
}
