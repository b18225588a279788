/*
 * Runs launcher start-up: deployment and edition files, system and instance checks, the
 * command-line flags, then preparation behind a splash window and finally the main dialog.
 * PrepareLauncher fills the shared settings and configuration, creates the GameLauncher and,
 * depending on the edition, reads the override file and fetches the management file and launcher
 * list. Registry writes and protocol registration made during start-up are tracked in members so
 * that CleanUp undoes them. CleanUp runs either from the destructor or from the fatal-error hook.
 */
#include "app/LauncherApp.h"

#include <string_view>

#include "app/Configuration.h"
#include "app/DocumentsFetch.h"
#include "app/ManagementFile.h"
#include "app/OidcProtocol.h"
#include "app/OverrideFile.h"
#include "app/PlatformUpdateSwitches.h"
#include "app/RegistryValues.h"
#include "app/SignedFileCheck.h"
#include "host/Deployment.h"
#include "host/LauncherUi.h"
#include "host/LoggingUi.h"
#include "host/NumberedError.h"
#include "host/TableMessage.h"
#include "host/TextTable.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemCheck.h"
#include "platform/UserPaths.h"
#include "settings/DownloadRateSetting.h"
#include "settings/UserSettings.h"
#include "settings/SecretServiceCredentialStore.h"

namespace {

constexpr int kUnsupportedSystemText = 124;
constexpr int kGameRunningText = 125;
constexpr int kLauncherRunningText = 126;
constexpr int kLauncherExpiredText = 133;
constexpr int kUpdaterNotStartedText = 580;
constexpr int kRegistrationImpossibleText = 621;
constexpr int kLockFolderUnusableText = 652;

constexpr const char* kEditionFile = "edition.txt";
constexpr const char* kDeploymentFile = "zarn_deployment.txt";
constexpr const char* kOverseasBundle = "zarnlauncher_na.dll";
constexpr const char* kForeignInstallMarker = "ZivEvuv.dat";
constexpr const char* kUpdaterProgram = "zarnupdater.exe";
constexpr const char* kLauncherListFile = "launcherlist.txt";

// The lock could not be taken, yet no launcher holds it: its folder is made
// by someone else, open to others or no folder at all. "Already running"
// would send the player looking for a launcher that is not there.
void ShowLockFolderError(int error)
{
    Message message = ErrorBoxMessage(kLockFolderUnusableText);
    message.text += "\n" + platform::InstanceLock::Folder() + "\n" + platform::ErrorText(error) + " (" +
                    std::to_string(error) + ")";
    Ui().ShowMessage(message);
}

}  // namespace

LauncherApp::LauncherApp(StartupWindows& windows, Paths paths) : windows_(windows), paths_(std::move(paths))
{
    // A fatal error ends the process without destroying this object.
    SetFatalErrorCleanup([this] { CleanUp(); });
}

LauncherApp::~LauncherApp()
{
    // The hook is cleared first so it cannot call into this object after it is gone; CleanUp
    // resets its own members, so a second run does nothing.
    SetFatalErrorCleanup(nullptr);
    CleanUp();
}

// Whichever way the launcher ends, once.
void LauncherApp::CleanUp()
{
    instanceLock_.reset();
    // The windows go with this object; the settings outlive it.
    Settings().SetScreenWidthSource({});
    if (browserEmulationWritten_)
        platform::registry::DeleteValue(kBrowserEmulationKey, kBrowserEmulationValue);
    browserEmulationWritten_ = false;
    // Platform editions never remove the protocol.
    if (!flags_.PlatformEdition() && openIdRegistered_)
        RemoveOidcProtocol(Config().endpoints.Record().oidcProgramId);
    openIdRegistered_ = false;
}

std::string LauncherApp::GetModulePath() const
{
    // A non-empty configured path takes the place of the executable's directory; the result always
    // ends with a separator.
    const std::string directory =
        paths_.launcherDirectory.empty() ? platform::ExecutableDirectory() : paths_.launcherDirectory;
    if (directory.empty())
        FatalSystemError("CzarnlauncherApp::GetModulePath/GetModuleFileName");
    return platform::WithTrailingSeparator(directory);
}

std::string LauncherApp::GetDocumentPath() const
{
    const std::string documents =
        paths_.documentsDirectory.empty() ? platform::DocumentsDirectory() : paths_.documentsDirectory;
    if (documents.empty())
        FatalSystemError("CzarnlauncherApp::GetDocumentPath/SHGetPathFromIDList");
    const char* folder = "ORMA/ZARNORBIT/";
    // Only overseas installs get an edition-specific folder; an overseas store edition uses
    // ZARNORBIT_NA, and every domestic edition uses ZARNORBIT.
    if (flags_.overseas) {
        if (flags_.steam)
            folder = "ORMA/ZARNORBIT_NA_STEAM/";
        else if (flags_.epic)
            folder = "ORMA/ZARNORBIT_NA_EPICGAMES/";
        else
            folder = "ORMA/ZARNORBIT_NA/";
    }
    return platform::WithTrailingSeparator(documents) + folder;
}

std::string LauncherApp::ExecutablePath() const
{
    if (!paths_.executable.empty())
        return paths_.executable;
    const std::string own = platform::ExecutablePath();
    // With no known executable path, the lock name inside the module directory is used as the
    // path.
    return own.empty() ? GetModulePath() + kLauncherLockName : own;
}

std::string LauncherApp::OwnLockName() const
{
    const std::string path = ExecutablePath();
    std::string name = platform::FileNameOf(path);
    constexpr std::string_view kExtension = ".exe";
    // Only a trailing, case-sensitive ".exe" is removed, and only when more than that remains, so
    // "zarnlauncher.exe" becomes "zarnlauncher".
    if (name.size() > kExtension.size() && name.ends_with(kExtension))
        name.resize(name.size() - kExtension.size());
    return name;
}

std::string LauncherApp::DataFolderIfKnown() const
{
    // Returns empty instead of reaching GetDocumentPath's fatal error when no documents folder is
    // known.
    if (paths_.documentsDirectory.empty() && platform::DocumentsDirectory().empty())
        return std::string();
    return GetDocumentPath();
}

// Start-up errors: a system box with the error caption. Always false, so a
// step can end start-up with `return ShowStartupError(n);`.
bool LauncherApp::ShowStartupError(int textNumber)
{
    Ui().ShowMessage(ErrorBoxMessage(textNumber));
    return false;
}

void LauncherApp::InitInstance(const std::string& commandLine)
{
    const std::string launcherDirectory = GetModulePath();
    // Test and staging installs name their own servers; production has no such file.
    LoadDeploymentFile(launcherDirectory + kDeploymentFile, CurrentDeployment());
    flags_.overseas = EditionFileSelectsOverseas(launcherDirectory + kEditionFile);
    if (flags_.overseas)
        Texts().LoadBundle(launcherDirectory + kOverseasBundle);

    if (!platform::IsSupportedSystem()) {
        ShowStartupError(kUnsupportedSystemText);
        return;
    }

    // The desktop started us for an OpenID callback: hand it to the running
    // launcher and end without a window.
    const std::vector<std::string> arguments = SplitAtSingleSpaces(commandLine);
    // front() is valid because the split never returns an empty vector; the callback must be the
    // first piece, and only the second piece is handed on.
    if (arguments.front() == "-cbauth") {
        if (arguments.size() > 1)
            openId_.WriteCallback(arguments[1]);
        return;
    }

    if (platform::InstanceLock::Exists(kGameLockName)) {
        ShowStartupError(kGameRunningText);
        return;
    }
    instanceLock_ = std::make_unique<platform::InstanceLock>(OwnLockName());
    if (!instanceLock_->Owned()) {
        const bool heldElsewhere = instanceLock_->AlreadyExisted();
        // The error is taken right after the failed attempt, before reset runs.
        const int error = platform::LastError();
        instanceLock_.reset();
        if (heldElsewhere)
            ShowStartupError(kLauncherRunningText);
        else
            ShowLockFolderError(error);
        return;
    }

    ApplySwitches(commandLine, flags_);
    ApplyEditionFiles(launcherDirectory, flags_);
    ApplyDownloadRateLimit();
    // With the marker present, start-up ends silently; the lock stays held until CleanUp.
    if (platform::FileExists(launcherDirectory + kForeignInstallMarker))
        return;

    windows_.ShowSplash();
    // Pending events are handled before the long preparation so the splash can appear.
    windows_.ProcessPendingEvents();
    const bool goOn = PrepareLauncher();
    windows_.HideSplash();
    if (!goOn)
        return;
    openId_.SetProviderUrls(Config().endpoints.Record().oidcLineUrl, Config().endpoints.Record().oidcTwitterUrl);

    // Bare mode skips the expiry check.
    if (!flags_.bareMode && ManagementFlag("IsExpired")) {
        ShowStartupError(kLauncherExpiredText);
        return;
    }

    browserEmulationWritten_ =
        platform::registry::WriteDword(kBrowserEmulationKey, kBrowserEmulationValue, kBrowserEmulationMode);
    if (!flags_.PlatformEdition()) {
        RegisterOidcProtocol(Config().endpoints.Record().oidcProgramId, ExecutablePath());
        // Removed at the end from here on, also when start-up stops below.
        openIdRegistered_ = true;
        if (!browserEmulationWritten_) {
            ShowStartupError(kRegistrationImpossibleText);
            return;
        }
        InstallRuntimeLibraries();
    }
    // From here the flag is set for every edition; CleanUp still skips removal for platform
    // editions.
    openIdRegistered_ = true;
    windows_.RunMainDialog();
}

bool LauncherApp::PrepareLauncher()
{
    const std::string dataDirectory = GetDocumentPath();
    Settings().SetDirectories(GetModulePath(), dataDirectory);
    Settings().SetEdition({flags_.steam, flags_.store, flags_.epic, flags_.noCheck});
    Settings().SetCredentialStore(std::make_shared<SecretServiceCredentialStore>());
    Settings().SetScreenWidthSource([&windows = windows_] { return windows.PrimaryScreenWidth(); });
    Settings().LoadSettings();

    Config().launcherDirectory = GetModulePath();
    Config().dataDirectory = dataDirectory;
    Config().endpoints.SetDefaultEndpoints(flags_.overseas);
    // Before the first fetch: from here on every file that decides what is
    // installed or run passes the deployment's keys.
    UpdateSignatures() = SignedFileCheck(CurrentDeployment().signatureKeys, dataDirectory);
    if (!UpdateSignatures().Pinned())
        LoggingUi::AppendNote(dataDirectory, std::string("updates are unsigned: no signature key is pinned in ") +
                                                 kDeploymentFile);
    launcher_ = std::make_unique<GameLauncher>(flags_, GetModulePath(), dataDirectory, openId_, Login());
    if (flags_.bareMode || flags_.epic)
        return true;

    ReadOverrideFile(Config());
    ReadPlatformUpdateSwitches(Config());
    // A store edition goes on only when IsWin10StoreUpdateEnable is 1; otherwise a Steam edition
    // stops here, and any other edition goes on to the management file.
    if (flags_.store ? !ManagementFlag("IsWin10StoreUpdateEnable") : flags_.steam)
        return true;

    ReadOverrideFile(Config());
    // The fetch has shown its numbered error; nothing can go on without it.
    if (!FetchManagementFile(Config()))
        return false;
    if (flags_.noUpdate)
        return true;
    return CheckLauncherList();
}

bool LauncherApp::CheckLauncherList()
{
    // During maintenance the launcher list is skipped and start-up goes on, unless the override
    // file set IgnoreMaintenance.
    if (ManagementFlag("IsInMaintenance") && !Config().switches.ignoreMaintenance)
        return true;
    int error = 0;
    if (!FetchToDocuments(Config().dataDirectory, Config().endpoints.Record().launcherListUrl, kLauncherListFile, &error))
        return false;
    const auto size = platform::FileSize(GetDocumentPath() + kLauncherListFile);
    // A missing or empty list means there is nothing to install.
    if (!size || *size == 0)
        return true;
    switch (windows_.RunLauncherListDownload()) {
    case StartupWindows::ListDownloadOutcome::NothingToInstall:
        return true;
    case StartupWindows::ListDownloadOutcome::Failed:
        return false;
    case StartupWindows::ListDownloadOutcome::Installed:
        // After an install the updater takes over, and false ends this launcher's start-up.
        StartUpdater();
        return false;
    }
    // Reached only for an outcome not listed above.
    return false;
}

void LauncherApp::StartUpdater()
{
    // The store flag is never passed: a Steam build with -nc gives "-zarn -nc -steam".
    std::string parameters = "-zarn";
    if (flags_.noCheck)
        parameters += " -nc";
    if (flags_.steam)
        parameters += " -steam";
    if (flags_.epic)
        parameters += " -epic";
    if (!platform::StartProgramWithParameters(GetModulePath() + kUpdaterProgram, parameters, std::string()))
        ShowStartupError(kUpdaterNotStartedText);
}

void LauncherApp::InstallRuntimeLibraries()
{
    if (VcRedistInstalled())
        return;
    // A missing or failing installer is not retried: the value is set anyway.
    for (const char* installer : {"vc_redist_x64.exe", "vc_redist_x86.exe"})
        platform::RunProgramAndWait(GetModulePath() + installer, {"/install", "/quiet", "/norestart"});
    SetVcRedistInstalled();
}
