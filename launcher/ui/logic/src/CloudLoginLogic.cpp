/*
 * Drives the cloud login window. It loads the login settings and their base URL, and turns Enter
 * presses into a focus move or an OK click. On OK it sends the credentials through a fresh
 * AuthClient, and after a clean answer it launches the cloud client. A ready OpenID token skips
 * the credential login and launches the client directly. The timer closes the window once
 * finished_ is set and the client's lock exists. The shared alive_ pointer lets the OpenID
 * callback reach the view only while this object lives.
 */
#include "uilogic/CloudLoginLogic.h"

#include "app/WebPages.h"
#include "auth/AuthBaseUrl.h"
#include "auth/AuthError.h"
#include "auth/LoginSession.h"
#include "host/LauncherUi.h"
#include "platform/Desktop.h"
#include "platform/InstanceLock.h"
#include "uilogic/LauncherMessages.h"

namespace {

constexpr int kCloudRunningText = 611;

bool CloudClientRuns()
{
    // The presence of the lock is what counts as the cloud client running.
    return platform::InstanceLock::Exists(GameLauncher::kCloudLockName);
}

}  // namespace

CloudLoginLogic::CloudLoginLogic(const CloudLoginParts& parts, CloudLoginView& view, AuthAnswerSink& sink)
    : parts_(parts),
      view_(view),
      sink_(sink),
      enterKey_(parts.clock),
      alive_(std::make_shared<CloudLoginView*>(&view))
{
    // Each window starts from an empty shared session, so no account, token, server or OTP demand
    // from an earlier login carries over.
    LoginSession& login = Login();
    login.account.clear();
    login.password.clear();
    login.userId.clear();
    login.sessionToken.clear();
    login.cloudServer.clear();
    login.otpRequired = false;
}

CloudLoginLogic::~CloudLoginLogic()
{
    // The settings are written when the logic ends, whether or not a login succeeded.
    settings_.Save();
}

LoginForm CloudLoginLogic::Initialize()
{
    settings_.Load();
    if (!settings_.AuthUrl().empty())
        ReplaceAuthBaseUrl(settings_.AuthUrl());
    return settings_.Restore(parts_.credentials);
}

void CloudLoginLogic::OnEnter(Field field, const std::string& account, const std::string& password)
{
    switch (enterKey_.Press(field, account, password)) {
    case LoginEnterKey::Action::kFocusPassword:
        view_.FocusPassword();
        break;
    case LoginEnterKey::Action::kLogIn:
        view_.PostOkClick();
        break;
    case LoginEnterKey::Action::kNone:
        break;
    }
}

void CloudLoginLogic::Ok(const LoginFields& fields)
{
    if (parts_.openId.TokenReady()) {
        StartWithOpenIdToken();
        return;
    }
    settings_.StoreLogin(fields, parts_.credentials);
    // Each attempt gets its own client, and OnLoginAnswer reads its result.
    client_ = std::make_unique<AuthClient>(sink_, AuthBaseUrl());
    // The fields hold at most what the client takes; a refusal sends nothing,
    // so there is no answer to wait for.
    if (!client_->SendLogin(fields.account, fields.password))
        return;
    view_.SetControlsEnabled(false);
    view_.RunConnectingDialog();
}

void CloudLoginLogic::StartWithOpenIdToken()
{
    if (CloudClientRuns())
        Ui().ShowMessage(ErrorBoxMessage(kCloudRunningText));
    else if (parts_.launcher.LaunchCloudClient())
        finished_ = true;
    // The token is spent whether or not the client started.
    parts_.openId.ConsumeToken();
}

void CloudLoginLogic::OnLoginAnswer()
{
    // An answer that arrives before this logic sent a login has no client to read and is ignored.
    if (!client_)
        return;
    view_.ConnectingAnswerArrived();
    const int code = client_->LoginResult();
    if (code != 0) {
        ShowAuthError(false, code);
    } else if (Login().otpRequired && !view_.RunOtpDialog(AuthBaseUrl())) {
        // The player stays here and may try again.
    } else if (!RefusedForRunningPrograms() && parts_.launcher.LaunchCloudClient()) {
        // The controls stay disabled until the timer closes the window.
        finished_ = true;
        // The result is reset before the early return, so a later answer never reads this code
        // again.
        client_->ResetLoginResult();
        return;
    }
    view_.SetControlsEnabled(true);
    client_->ResetLoginResult();
}

void CloudLoginLogic::LoginWithProvider(int kind, int serverIndex)
{
    LoginSettingsFile::StoreCloudServer(serverIndex);
    // A weak pointer, so once alive_ is destroyed a late OpenID hand-over posts nothing.
    parts_.openId.Start(kind, [alive = std::weak_ptr<CloudLoginView*>(alive_)] {
        if (const auto view = alive.lock())
            (*view)->PostOkClick();
    });
}

void CloudLoginLogic::OnTimer()
{
    // finished_ alone is not enough; the window stays open until the launched client holds its
    // lock.
    if (finished_ && CloudClientRuns())
        view_.CloseDialog();
}

void CloudLoginLogic::OpenRegistration()
{
    platform::OpenWithDesktop(RegistrationPageUrl());
}
