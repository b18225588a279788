#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/LaunchFlags.h"
#include "auth/AuthAnswerSink.h"
#include "auth/AuthClient.h"
#include "auth/LoginCredentials.h"
#include "auth/OpenIDManager.h"
#include "settings/CredentialStore.h"
#include "uilogic/LoginEnterKey.h"
#include "uilogic/LoginFormWindows.h"
#include "uilogic/LoginSettingsFile.h"
#include "uilogic/MainDialogControls.h"
#include "uilogic/SecondsClock.h"

// The login form of the main window: its settings file "user_cloud.zarn"
// with the debug file beside it, the Enter key, the login with ORMA ID and
// password through the authentication service, the answer, and the OpenID
// logins through LINE and Twitter.
class LoginFormLogic {
public:
    using Field = LoginEnterKey::Field;

    struct Parts {
        const LaunchFlags& flags;
        OpenIDManager& openId;
        CredentialStore& credentials;
        SecondsClock clock;
    };

    // `showLoggedInView` switches the main window to its logged-in view;
    // `controlsEnabled` follows every re-enabling of the controls, so that the
    // window can take back what an update inside it keeps disabled.
    LoginFormLogic(const Parts& parts, LoginFormWindows& windows, AuthAnswerSink& sink, MainDialogControls& controls,
                   std::function<void()> showLoggedInView, std::function<void()> controlsEnabled = {});
    ~LoginFormLogic();
    LoginFormLogic(const LoginFormLogic&) = delete;
    LoginFormLogic& operator=(const LoginFormLogic&) = delete;

    // Loads the settings files of the data folder, shows the controls the
    // debug file enables, and answers what the fields show.
    LoginForm Initialize();

    // Enter in the account or the password field.
    void OnEnter(Field field, const std::string& account, const std::string& password);
    // The login button.
    void Login(const LoginFields& fields);
    // The authentication client's answer, on the window thread.
    void OnLoginAnswer();
    // LINE (1) or Twitter (2).
    void LoginWithProvider(int kind, const LoginFields& fields);
    void OpenIdSelect();
    void OpenIdStart();

    // In the order of the form: account, password, both save boxes, login,
    // registration, LINE, Twitter, player site, File check and Config.
    void SetLoginControlsEnabled(bool enabled);
    // Writes the table Ini to "user_cloud.zarn" in the data folder.
    bool SaveLoginSettings();

    bool DebugSettingsLoaded() const { return settings_.DebugLoaded(); }
    const LoginDebugSwitches& Switches() const { return settings_.Switches(); }
    // The running login's client; nothing before the first login.
    AuthClient* Client() const { return client_.get(); }

private:
    void StartOpenId(int kind, MainControl continueButton);

    Parts parts_;
    LoginFormWindows& windows_;
    AuthAnswerSink& sink_;
    MainDialogControls& controls_;
    std::function<void()> showLoggedInView_;
    std::function<void()> controlsEnabled_;

    LoginSettingsFile settings_;
    LoginEnterKey enterKey_;
    std::unique_ptr<AuthClient> client_;
};
