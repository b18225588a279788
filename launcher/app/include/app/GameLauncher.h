#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "app/LaunchFlags.h"
#include "app/WindowsProgramStart.h"
#include "auth/LoginSession.h"
#include "auth/OpenIDManager.h"

// Starts the game, the cloud client and the pre-download program with the
// command lines each expects for the edition and the login.
class GameLauncher {
public:
    static constexpr const char* kGameProgram = "zarn.exe";
    static constexpr const char* kCloudProgram = "zarncloud.exe";
    static constexpr const char* kPredownloadProgram = "zarnpredownload.exe";
    static constexpr const char* kCloudLockName = "ZOZEZUZA";
    static constexpr const char* kPredownloadLockName = "zarnpredownload";
    static constexpr size_t kGameCommandLineBuffer = 4096;
    static constexpr size_t kCloudCommandLineBuffer = 2048;
    static constexpr size_t kCloudServerPartLimit = 64;

    // Directories with a trailing separator.
    GameLauncher(const LaunchFlags& flags, std::string launcherDirectory, std::string dataDirectory,
                 OpenIDManager& openId, LoginSession& login);

    // What keeps the caller's windows alive while a start waits for its
    // worker, without spinning: `handleEvents` handles the window events,
    // sleeping until there is one; `wake`, called on the worker once it is
    // done, gives it one that is not lost when it comes first.
    struct EventWait {
        std::function<void()> handleEvents;
        std::function<void()> wake;
    };

    // Starts the game from a worker thread while `wait` keeps the caller's
    // windows alive; returns once the start has been tried. The OpenID token
    // is used up either way. True when the game started.
    bool StartGame(const EventWait& wait);
    // The game's parameters for the current login and edition.
    std::string GameParameters(bool memoryOption) const;

    // The Play Cloud action; `redrawButtons` refreshes the caller's buttons
    // before the client starts.
    void StartCloudClient(const std::function<void()>& redrawButtons);
    // The cloud client's start without the checks before it: an OpenID
    // token becomes the session token, and a start that fails shows the
    // warning with the system error code. True when the client started.
    bool LaunchCloudClient();
    // The cloud client's command line for the current login.
    std::string CloudCommandLine() const;

    // Asks once per process whether to fetch the next update early, and
    // starts the pre-download program when the player agrees.
    bool OfferPredownload(const std::string& precedeBaseUrl, int languageIndex);
    static std::string PredownloadParameters(const std::string& version, const std::string& dataDirectory,
                                             const std::string& baseUrl, int current, int language, int firstPart);

private:
    bool RunGameStart(bool memoryOption);
    int PredownloadedPart(const std::string& version) const;

    const LaunchFlags& flags_;
    std::string launcherDirectory_;
    std::string dataDirectory_;
    OpenIDManager& openId_;
    LoginSession& login_;
    bool predownloadAsked_ = false;
    // The game and the cloud client, through Wine when they are Windows programs.
    WindowsProgramStart programs_;
};
