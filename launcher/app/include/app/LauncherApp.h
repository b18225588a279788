#pragma once

#include <memory>
#include <string>

#include "app/GameLauncher.h"
#include "app/LaunchFlags.h"
#include "app/StartupWindows.h"
#include "auth/OpenIDManager.h"
#include "foundation/Algorithm/SingletonRemoval.h"
#include "platform/InstanceLock.h"

// The launcher application: runs the start-up sequence (edition, texts,
// system check, OpenID hand-over, single instance, switches, servers,
// self-update, registrations), then the main window, and cleans up what it
// registered when it goes away.
class LauncherApp : public Mirev::Algorithm::SingletonRemoval<LauncherApp> {
public:
    static constexpr const char* kGameLockName = "zarn";
    // The lock of the launcher as it ships; a renamed copy takes its own
    // file name (see OwnLockName).
    static constexpr const char* kLauncherLockName = "zarnlauncher";
    static constexpr const char* kBrowserEmulationKey =
        "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
    static constexpr const char* kBrowserEmulationValue = "zarnlauncher.exe";
    static constexpr uint32_t kBrowserEmulationMode = 11000;

    // Where the program and the user's Documents folder are, and the
    // program's own file; empty parts are asked from the system.
    struct Paths {
        std::string launcherDirectory;
        std::string documentsDirectory;
        std::string executable;
    };

    LauncherApp(StartupWindows& windows, Paths paths = {});
    ~LauncherApp();
    LauncherApp(const LauncherApp&) = delete;
    LauncherApp& operator=(const LauncherApp&) = delete;

    // Runs start-up with the program's command line and returns when the
    // launcher is to end (after the main window, or when a step refused).
    void InitInstance(const std::string& commandLine);

    // With a trailing separator; a failure of the system ends the process.
    std::string GetModulePath() const;
    std::string GetDocumentPath() const;
    // The data folder for the edition known so far; empty when the system
    // names no Documents folder (never fatal, for the message log).
    std::string DataFolderIfKnown() const;
    // The launcher's own file, as it is now named and placed: what the
    // desktop starts for "cis-oidc" links.
    std::string ExecutablePath() const;
    // The single-instance lock: the executable's file name ("zarnlauncher"),
    // without a ".exe".
    std::string OwnLockName() const;

    const LaunchFlags& Flags() const { return flags_; }
    OpenIDManager& OpenId() { return openId_; }
    GameLauncher& Launcher() { return *launcher_; }

private:
    bool ShowStartupError(int textNumber);
    bool PrepareLauncher();
    bool CheckLauncherList();
    void StartUpdater();
    void InstallRuntimeLibraries();
    void CleanUp();

    StartupWindows& windows_;
    Paths paths_;
    LaunchFlags flags_;
    OpenIDManager openId_;
    std::unique_ptr<GameLauncher> launcher_;
    std::unique_ptr<platform::InstanceLock> instanceLock_;
    bool browserEmulationWritten_ = false;
    bool openIdRegistered_ = false;
};
