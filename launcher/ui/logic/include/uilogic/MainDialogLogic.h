#pragma once

#include <string>

#include "app/GameLauncher.h"
#include "app/LaunchFlags.h"
#include "auth/AuthAnswerSink.h"
#include "auth/OpenIDManager.h"
#include "settings/CredentialStore.h"
#include "uilogic/InWindowUpdate.h"
#include "uilogic/LoginFormLogic.h"
#include "uilogic/MainDialogControls.h"
#include "uilogic/MainDialogWindows.h"
#include "uilogic/PreStartCheck.h"
#include "uilogic/SecondsClock.h"

// What the main window's logic works with, besides its windows.
struct MainDialogParts {
    const LaunchFlags& flags;
    GameLauncher& launcher;
    OpenIDManager& openId;
    CredentialStore& credentials;  // where the login form keeps a saved password
    bool hasAvx;                   // read once when the process starts
    SecondsClock clock;
};

// The main launcher window's decisions: the two views, the timers, Start and
// the checks before it, File check, Config, Close, the web-page buttons and
// the update that runs inside the window. The window shows the state and
// forwards its input here.
class MainDialogLogic {
public:
    enum View : int { kLoginView = 0, kLoggedInView = 1 };

    static constexpr int kPollTimer = 10;
    static constexpr int kPollPeriodMs = 1;
    static constexpr int kUpdateTimer = 3;
    static constexpr int kUpdatePeriodMs = 1000;
    // The version this launcher shows.
    static constexpr int kVersion[3] = {7, 0, 6};

    MainDialogLogic(const MainDialogParts& parts, MainDialogWindows& windows, LoginFormWindows& formWindows,
                    AuthAnswerSink& sink);
    ~MainDialogLogic();
    MainDialogLogic(const MainDialogLogic&) = delete;
    MainDialogLogic& operator=(const MainDialogLogic&) = delete;

    // The window's creation, after its controls exist: control states, the
    // login form and the first view. Answers what the login fields show.
    LoginForm Initialize();
    void SwitchView(int view);
    // Every timer event, whatever its timer. A poll tick with nothing left
    // to poll stops its timer; an OpenID login starts it again.
    void OnTimer(int timerId);
    // Whether the poll timer has work: the first tick, or a login's hand-over.
    bool PollTimerNeeded() const;

    void Start();
    // Start without the tests for running programs; the OpenID manager
    // presses it after a login through the provider choice.
    void HiddenStart();
    void FileCheck();
    void Config();
    void Close();
    void PlayCloud();
    void Help();
    void OpenPlayerSite();
    void OpenRegistration();

    // "Version 07.00.06".
    static std::string VersionText();

    int View() const { return view_; }
    bool Updating() const { return updating_; }
    bool FirstTickDone() const { return firstTickDone_; }
    int CheckResult() const { return preStartCheck_.CheckResult(); }
    MainDialogControls& Controls() { return controls_; }
    LoginFormLogic& Form() { return form_; }
    const InWindowUpdate::Status& UpdateStatus() const { return update_.CurrentStatus(); }

private:
    void ShowFileCheck();
    void StartInWindowUpdate();
    void OnUpdateTick();
    void LeaveUpdating();
    void ApplyUpdatingState();

    MainDialogParts parts_;
    MainDialogWindows& windows_;
    MainDialogControls controls_;
    LoginFormLogic form_;
    PreStartCheck preStartCheck_;
    InWindowUpdate update_;
    int view_ = kLoginView;
    bool updating_ = false;
    bool firstTickDone_ = false;
    bool updateTickRuns_ = false;
    bool starting_ = false;
};
