#pragma once

#include <memory>
#include <string>

#include "app/GameLauncher.h"
#include "auth/AuthAnswerSink.h"
#include "auth/AuthClient.h"
#include "auth/LoginDialogOpen.h"
#include "auth/OpenIDManager.h"
#include "settings/CredentialStore.h"
#include "uilogic/CloudLoginView.h"
#include "uilogic/LoginEnterKey.h"
#include "uilogic/LoginSettingsFile.h"
#include "uilogic/SecondsClock.h"

// What the cloud login window works with.
struct CloudLoginParts {
    GameLauncher& launcher;
    OpenIDManager& openId;
    CredentialStore& credentials;  // where a saved password is kept
    SecondsClock clock;
};

// The login for cloud play, opened from the update window: the settings
// files of the login form, the login with ORMA ID and password (and the
// one-time password), or an OpenID login through LINE or Twitter, then the
// cloud client's start. The window closes once the client runs.
class CloudLoginLogic {
public:
    static constexpr int kTimerMs = 100;
    using Field = LoginEnterKey::Field;

    // Empties the login session and marks a login dialog open.
    CloudLoginLogic(const CloudLoginParts& parts, CloudLoginView& view, AuthAnswerSink& sink);
    // Writes "user_cloud.zarn"; a login still running reaches nobody.
    ~CloudLoginLogic();
    CloudLoginLogic(const CloudLoginLogic&) = delete;
    CloudLoginLogic& operator=(const CloudLoginLogic&) = delete;

    // Loads the settings files; a debug file's non-empty authentication URL
    // replaces the process's. Answers what the fields show.
    LoginForm Initialize();

    void OnEnter(Field field, const std::string& account, const std::string& password);
    // OK: starts the cloud client for a finished OpenID login, else logs in.
    void Ok(const LoginFields& fields);
    // The authentication client's answer, on the window thread.
    void OnLoginAnswer();
    // LINE (1) or Twitter (2); a successful login clicks OK.
    void LoginWithProvider(int kind, int serverIndex);
    // Every 100 ms: closes the window once the started client runs.
    void OnTimer();
    // ORMA ID: the registration page of the players' site, in the browser.
    static void OpenRegistration();

    const LoginSettingsFile& Settings() const { return settings_; }
    // Set once the cloud client has been started.
    bool Finished() const { return finished_; }
    // The running login's client; nothing before the first login.
    AuthClient* Client() const { return client_.get(); }

private:
    void StartWithOpenIdToken();

    LoginDialogOpen open_;
    CloudLoginParts parts_;
    CloudLoginView& view_;
    AuthAnswerSink& sink_;
    LoginSettingsFile settings_;
    LoginEnterKey enterKey_;
    std::unique_ptr<AuthClient> client_;
    bool finished_ = false;
    // The OpenID manager outlives the window; its click must not.
    std::shared_ptr<CloudLoginView*> alive_;
};
