/*
 * Coordinates the main window. It owns the control states, the login form logic, the pre-start
 * check and the in-window update, and routes button presses and timer ticks among them. The first
 * timer tick runs the pre-start check once. When that check leaves the game out of date, it starts
 * the in-window update, whose timer then drives OnUpdateTick until the update ends. starting_ and
 * updating_ keep a start, a full file check and an in-window update from overlapping, and
 * ApplyUpdatingState mirrors updating_ onto the controls.
 */
#include "uilogic/MainDialogLogic.h"

#include <cstdio>

#include "app/Configuration.h"
#include "app/LauncherApp.h"
#include "app/RegistryValues.h"
#include "app/WebPages.h"
#include "platform/Desktop.h"
#include "platform/InstanceLock.h"
#include "settings/UserSettings.h"
#include "uilogic/EditionRules.h"
#include "uilogic/LauncherMessages.h"

namespace {
constexpr int kGameRunningText = 125;
constexpr int kNoAvxText = 138;
constexpr int kCloudRunningText = 611;
constexpr int kDownloadFinishedText = 119;
constexpr int kDataUpToDateText = 120;
constexpr int kVersionFetchErrorText = 201;
}  // namespace

MainDialogLogic::MainDialogLogic(const MainDialogParts& parts, MainDialogWindows& windows,
                                 LoginFormWindows& formWindows, AuthAnswerSink& sink)
    : parts_(parts),
      windows_(windows),
      form_({parts.flags, parts.openId, parts.credentials, parts.clock}, formWindows, sink, controls_,
            [this] { SwitchView(kLoggedInView); }, [this] { ApplyUpdatingState(); }),
      preStartCheck_(parts.flags, windows, [this] { StartInWindowUpdate(); }),
      update_(parts.clock)
{
    // Every OpenID wait restarts the poll timer. The lambda captures this, so the destructor
    // clears the observer.
    parts_.openId.SetWaitObserver([this] { windows_.StartPollTimer(); });
}

MainDialogLogic::~MainDialogLogic()
{
    parts_.openId.SetWaitObserver(nullptr);
}

bool MainDialogLogic::PollTimerNeeded() const
{
    // The poll timer is needed until the first tick and for as long as OpenID waits for its
    // hand-over.
    return !firstTickDone_ || parts_.openId.Waiting();
}

std::string MainDialogLogic::VersionText()
{
    char text[32];
    // For example, version numbers 1, 2 and 3 give "Version 01.02.03".
    std::snprintf(text, sizeof text, "Version %02d.%02d.%02d", kVersion[0], kVersion[1], kVersion[2]);
    return text;
}

LoginForm MainDialogLogic::Initialize()
{
    // Visibility comes first, and only editions that run updates get the button enabled.
    ShowFileCheck();
    if (EditionRules(parts_.flags).UpdatesRun())
        controls_.Enable(MainControl::kFileCheck, true);
    if (parts_.flags.overseas) {
        controls_.Show(MainControl::kPlayCloud, false);
        controls_.Show(MainControl::kHelp, false);
    }
    controls_.Show(MainControl::kVersionHidden, false);
    LoginForm form = form_.Initialize();
    // Overseas editions open directly in the logged-in view.
    SwitchView(parts_.flags.overseas ? kLoggedInView : kLoginView);
    return form;
}

void MainDialogLogic::ShowFileCheck()
{
    controls_.Show(MainControl::kFileCheck, EditionRules(parts_.flags).UpdatesRun());
}

void MainDialogLogic::SwitchView(int view)
{
    if (view == kLoginView) {
        windows_.FocusAccount();
        for (const MainControl control : {MainControl::kStart, MainControl::kPlayCloud, MainControl::kHelp,
                                          MainControl::kCloseLoggedIn, MainControl::kProgress,
                                          MainControl::kPlayerSiteLoggedIn})
            controls_.Show(control, false);
    } else {
        for (const MainControl control :
             {MainControl::kAccount, MainControl::kPassword, MainControl::kSaveAccount, MainControl::kLogin,
              MainControl::kRegister, MainControl::kLine, MainControl::kTwitter, MainControl::kClose,
              MainControl::kSavePassword, MainControl::kServerList, MainControl::kPlayerSite})
            controls_.Show(control, false);
        if (parts_.flags.overseas) {
            controls_.Show(MainControl::kProgress, false);
        } else {
            controls_.Show(MainControl::kPlayCloud, true);
            controls_.Show(MainControl::kHelp, true);
        }
        controls_.Show(MainControl::kStart, true);
        ShowFileCheck();
        controls_.Show(MainControl::kCloseLoggedIn, true);
        controls_.Show(MainControl::kPlayerSiteLoggedIn, true);
        windows_.ShowLauncherPage(LauncherPageUrl(parts_.flags, ::Config().switches.launcherUrlForceJp));
        // Reaching the logged-in view saves the login settings, except overseas, where the window
        // starts logged in.
        if (!parts_.flags.overseas)
            form_.SaveLoginSettings();
    }
    view_ = view;
    windows_.RepaintWindow();
}

void MainDialogLogic::OnTimer(int timerId)
{
    // The checks open modal windows whose loops deliver more ticks; the flag
    // is set first so that they run once.
    if (!firstTickDone_) {
        firstTickDone_ = true;
        windows_.BringToFront();
        // The result is unused here; a start runs the check again.
        preStartCheck_.Run();
        windows_.BringToFront();
    }
    // OpenID is polled on every tick, whichever timer fired.
    parts_.openId.Poll();
    if (timerId == kUpdateTimer)
        OnUpdateTick();
    else if (timerId == kPollTimer && !PollTimerNeeded())
        windows_.StopPollTimer();
}

void MainDialogLogic::Start()
{
    // The window stays alive while a start runs; a press then is not a second start.
    if (starting_)
        return;
    // The cloud client is checked before the game, and each check shows its own message.
    if (platform::InstanceLock::Exists(GameLauncher::kCloudLockName)) {
        Ui().ShowMessage(ErrorBoxMessage(kCloudRunningText));
        return;
    }
    if (platform::InstanceLock::Exists(LauncherApp::kGameLockName)) {
        Ui().ShowMessage(ErrorBoxMessage(kGameRunningText));
        return;
    }
    HiddenStart();
}

// Unlike Start, this skips the checks for running programs.
void MainDialogLogic::HiddenStart()
{
    if (starting_)
        return;
    starting_ = true;
    windows_.SetWaitCursor(true);
    if (!preStartCheck_.Run()) {
        // A failed check spends any OpenID token, so the next start needs a new hand-over.
        parts_.openId.ConsumeToken();
    } else if (parts_.hasAvx) {
        // StartGame gets a wait function and a wake function, so the window keeps handling its
        // events while the launcher's worker runs.
        parts_.launcher.StartGame({[this] { windows_.WaitForEvents(); }, [this] { windows_.WakeEventWait(); }});
        // After a start, the launcher window ends.
        windows_.CloseDialog();
    } else {
        Ui().ShowMessage(ErrorBoxMessage(kNoAvxText));
    }
    windows_.SetWaitCursor(false);
    starting_ = false;
}

void MainDialogLogic::FileCheck()
{
    // A full check deletes the cache and runs its own engine: never beside
    // the update that runs inside the window, nor during a start.
    if (updating_ || starting_)
        return;
    if (!EditionRules(parts_.flags).UpdatesRun() || RefusedForMaintenance())
        return;
    SetChunk();
    // A missing data-download setting is written as 0 before the update window runs.
    if (!Settings().HasKey(SettingKeys::kDataDownload.path))
        Settings().WriteInt(SettingKeys::kDataDownload, 0);
    const MainDialogWindows::UpdateResult result = windows_.RunUpdateWindow(true);
    if (result.cancelled)
        windows_.ShowCancelAck();
    else if (!result.failed)
        Ui().ShowWarning(WarningMessage(kDataUpToDateText));
    // Comparing again makes CheckResult reflect the files after the check, whatever its outcome.
    preStartCheck_.CompareVersions();
}

void MainDialogLogic::Config()
{
    windows_.RedrawButtons();
    windows_.RunSettingsDialog();
    // The settings dialog may have changed the controls, so the updating state is applied again.
    ApplyUpdatingState();
}

void MainDialogLogic::Close()
{
    windows_.CloseDialog();
}

void MainDialogLogic::PlayCloud()
{
    parts_.launcher.StartCloudClient([this] { windows_.RedrawButtons(); });
}

void MainDialogLogic::Help()
{
    platform::OpenWithDesktop(HelpPageUrl());
}

void MainDialogLogic::OpenPlayerSite()
{
    platform::OpenWithDesktop(PlayerSiteUrl(parts_.flags.overseas));
}

void MainDialogLogic::OpenRegistration()
{
    platform::OpenWithDesktop(RegistrationPageUrl());
}

void MainDialogLogic::StartInWindowUpdate()
{
    // A nonzero isThreadDisplay makes the elapsed field show the thread settings instead of the
    // time.
    update_.Start(::Config().switches.isThreadDisplay != 0);
    windows_.StartUpdateTimer();
    updating_ = true;
    ApplyUpdatingState();
    windows_.RepaintStatus();
}

void MainDialogLogic::ApplyUpdatingState()
{
    controls_.Show(MainControl::kProgress, updating_);
    controls_.Enable(MainControl::kStart, !updating_);
    controls_.Enable(MainControl::kFileCheck, !updating_);
}

void MainDialogLogic::LeaveUpdating()
{
    updating_ = false;
    ApplyUpdatingState();
}

void MainDialogLogic::OnUpdateTick()
{
    // A message shown at the end runs a modal loop that delivers more ticks.
    if (!update_.Running() || updateTickRuns_)
        return;
    updateTickRuns_ = true;
    const InWindowUpdate::Outcome outcome = update_.Tick();
    // While the update reports that the cloud client ran, every tick disables Start.
    if (update_.CloudClientRan())
        controls_.Enable(MainControl::kStart, false);
    if (outcome != InWindowUpdate::Outcome::kRunning) {
        windows_.StopUpdateTimer();
        if (outcome == InWindowUpdate::Outcome::kFailed) {
            LeaveUpdating();
        } else {
            // The update counts as done only when the server version was fetched and a fresh
            // comparison says kSame; a failed fetch skips the comparison.
            bool upToDate = VersionComparison::FetchInstalledVersion();
            if (upToDate) {
                preStartCheck_.CompareVersions();
                upToDate = CheckResult() == VersionComparison::kSame;
            }
            if (upToDate) {
                Ui().ShowWarning(WarningMessage(kDownloadFinishedText));
                LeaveUpdating();
            } else {
                // The updating state stays, as the launcher always did.
                Ui().ShowWarning(WarningMessage(kVersionFetchErrorText));
            }
        }
    }
    // The status is repainted on every tick that ran, including the last one.
    windows_.RepaintStatus();
    updateTickRuns_ = false;
}
