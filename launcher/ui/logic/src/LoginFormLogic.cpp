/*
 * Holds the logic of the main window's login form. It loads the settings file, shows the controls
 * the debug file allows, maps Enter presses, sends the credentials, acts on the answer, and starts
 * OpenID logins. A login that succeeds, passes its OTP or arrives with a ready OpenID token
 * switches to the logged-in view through showLoggedInView_. While a login waits for its answer the
 * form's controls are disabled. Re-enabling them also calls controlsEnabled_, so the owner can
 * reapply its own state on top.
 */
#include "uilogic/LoginFormLogic.h"

#include "app/GameLauncher.h"
#include "auth/AuthBaseUrl.h"
#include "auth/AuthError.h"
#include "auth/LoginSession.h"
#include "host/LauncherUi.h"
#include "platform/InstanceLock.h"
#include "settings/UserSettings.h"
#include "uilogic/EditionRules.h"
#include "uilogic/LauncherMessages.h"

namespace {
constexpr int kCloudRunningText = 611;
}  // namespace

LoginFormLogic::LoginFormLogic(const Parts& parts, LoginFormWindows& windows, AuthAnswerSink& sink,
                               MainDialogControls& controls, std::function<void()> showLoggedInView,
                               std::function<void()> controlsEnabled)
    : parts_(parts),
      windows_(windows),
      sink_(sink),
      controls_(controls),
      showLoggedInView_(std::move(showLoggedInView)),
      controlsEnabled_(std::move(controlsEnabled)),
      enterKey_(parts.clock)
{
}

LoginFormLogic::~LoginFormLogic() = default;

LoginForm LoginFormLogic::Initialize()
{
    settings_.Load();
    // One base URL for the process: the cloud login's debug file may have
    // replaced it already, and this one replaces it for later logins there.
    if (!settings_.AuthUrl().empty())
        ReplaceAuthBaseUrl(settings_.AuthUrl());

    // The debug settings button appears only when the debug file was loaded, and the other two
    // follow its switches.
    controls_.Show(MainControl::kDebugSettings, settings_.DebugLoaded());
    controls_.Show(MainControl::kSavePassword, settings_.Switches().enableSavePassword);
    controls_.Show(MainControl::kServerList, settings_.Switches().enableServerList);
    return settings_.Restore(parts_.credentials);
}

void LoginFormLogic::OnEnter(Field field, const std::string& account, const std::string& password)
{
    switch (enterKey_.Press(field, account, password)) {
    case LoginEnterKey::Action::kFocusPassword:
        windows_.FocusPassword();
        break;
    case LoginEnterKey::Action::kLogIn:
        windows_.PostClick(MainControl::kLogin);
        break;
    case LoginEnterKey::Action::kNone:
        break;
    }
}

void LoginFormLogic::Login(const LoginFields& fields)
{
    // A ready token bypasses the credential login. When the cloud client already runs, the token
    // is spent so that a later login cannot reuse it.
    if (parts_.openId.TokenReady()) {
        if (platform::InstanceLock::Exists(GameLauncher::kCloudLockName)) {
            Ui().ShowMessage(ErrorBoxMessage(kCloudRunningText));
            parts_.openId.ConsumeToken();
        } else {
            showLoggedInView_();
        }
        return;
    }

    settings_.StoreLogin(fields, parts_.credentials);

    client_ = std::make_unique<AuthClient>(sink_, AuthBaseUrl());
    // The fields hold at most what the client takes; a refusal sends nothing,
    // so there is no answer to wait for.
    if (!client_->SendLogin(fields.account, fields.password))
        return;
    SetLoginControlsEnabled(false);
    windows_.RunConnectingDialog();
}

void LoginFormLogic::OnLoginAnswer()
{
    if (!client_)
        return;
    windows_.ConnectingAnswerArrived();
    const int code = client_->LoginResult();
    if (code != 0) {
        ShowAuthError(false, code);
    } else if (::Login().otpRequired) {
        if (windows_.RunOtpDialog())
            showLoggedInView_();
    } else if (!RefusedForRunningPrograms()) {
        showLoggedInView_();
    }
    // The controls come back on every path, including right after the switch to the logged-in
    // view.
    SetLoginControlsEnabled(true);
    client_->ResetLoginResult();
}

void LoginFormLogic::LoginWithProvider(int kind, const LoginFields& fields)
{
    // A provider login needs an edition that runs updates and no maintenance.
    if (!EditionRules(parts_.flags).UpdatesRun() || RefusedForMaintenance())
        return;
    LoginSettingsFile::StoreCloudServer(fields.serverIndex);
    StartOpenId(kind, MainControl::kLogin);
}

void LoginFormLogic::OpenIdSelect()
{
    if (!EditionRules(parts_.flags).OpenIdSelectAvailable() || RefusedForMaintenance())
        return;
    const int kind = windows_.RunOpenIdSelect();
    // Only these two providers start a login; any other returned value does nothing.
    if (kind == OpenIDManager::kLine || kind == OpenIDManager::kTwitter)
        StartOpenId(kind, MainControl::kHiddenStart);
}

void LoginFormLogic::OpenIdStart()
{
    if (!EditionRules(parts_.flags).OpenIdStartAvailable() || RefusedForMaintenance())
        return;
    // The kind stored from an earlier OpenID login; kNone means there is nothing to repeat.
    const int kind = Settings().ReadInt(SettingKeys::kOpenIdKind);
    if (kind != OpenIDManager::kNone)
        StartOpenId(kind, MainControl::kHiddenStart);
}

void LoginFormLogic::StartOpenId(int kind, MainControl continueButton)
{
    // The hand-over posts a click on continueButton instead of acting here, so the follow-up runs
    // through the window's own event handling.
    parts_.openId.Start(kind, [this, continueButton] { windows_.PostClick(continueButton); });
}

void LoginFormLogic::SetLoginControlsEnabled(bool enabled)
{
    // The server list and debug controls are left as they are.
    for (const MainControl control :
         {MainControl::kAccount, MainControl::kPassword, MainControl::kSaveAccount, MainControl::kSavePassword,
          MainControl::kLogin, MainControl::kRegister, MainControl::kLine, MainControl::kTwitter,
          MainControl::kPlayerSite, MainControl::kFileCheck, MainControl::kConfig})
        controls_.Enable(control, enabled);
    if (enabled && controlsEnabled_)
        controlsEnabled_();
}

bool LoginFormLogic::SaveLoginSettings()
{
    return settings_.Save();
}
