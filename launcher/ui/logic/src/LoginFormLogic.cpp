#include "uilogic/LoginFormLogic.h"

#include "app/Configuration.h"
#include "app/CzarnlauncherApp.h"
#include "app/GameLauncher.h"
#include "auth/AuthError.h"
#include "auth/LoginSession.h"
#include "host/LauncherUi.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "settings/KelSetting.h"
#include "uilogic/EditionRules.h"
#include "uilogic/LauncherMessages.h"

namespace {
constexpr int kGameRunningText = 125;
constexpr int kCloudRunningText = 611;

bool CloudClientRuns()
{
    return platform::InstanceLock::Exists(GameLauncher::kCloudLockName);
}
}  // namespace

LoginFormLogic::LoginFormLogic(const Parts& parts, LoginFormWindows& windows, AuthAnswerSink& sink,
                               MainDialogControls& controls, std::function<void()> showLoggedInView)
    : parts_(parts),
      windows_(windows),
      sink_(sink),
      controls_(controls),
      showLoggedInView_(std::move(showLoggedInView)),
      authBaseUrl_(AuthClient::DefaultBaseUrl())
{
}

LoginFormLogic::~LoginFormLogic() = default;

LoginForm LoginFormLogic::Initialize()
{
    context_ = Mirev::Script::DirectoryContext::Create();
    context_->DoSettingsFile(kSettingsFile);
    debugLoaded_ = platform::FileExists(Config().dataDirectory + kDebugFile);
    if (debugLoaded_)
        context_->DoSettingsFile(kDebugFile);
    switches_ = LoginDebugSwitches::Read(*context_);
    if (const auto url = context_->Find(kAuthUrlKey); url->IsString() && !url->GetString().empty())
        authBaseUrl_ = url->GetString();

    controls_.Show(MainControl::kDebugSettings, debugLoaded_);
    controls_.Show(MainControl::kSavePassword, switches_.enableSavePassword);
    controls_.Show(MainControl::kServerList, switches_.enableServerList);
    return RestoreCredentials(*context_, switches_, parts_.credentials);
}

void LoginFormLogic::OnEnter(Field field, const std::string& account, const std::string& password)
{
    const int64_t now = parts_.clock();
    if (field == Field::kAccount) {
        if (account.empty())
            return;
        windows_.FocusPassword();
        // The same key press arrives once more in the password field.
        enterTime_ = now + 1;
        return;
    }
    if (enterTime_ < now && !account.empty() && !password.empty())
        windows_.PostClick(MainControl::kLogin);
}

void LoginFormLogic::Login(const LoginFields& fields)
{
    if (parts_.openId.TokenReady()) {
        if (CloudClientRuns()) {
            Ui().ShowMessage(ErrorBoxMessage(kCloudRunningText));
            parts_.openId.ConsumeToken();
        } else {
            showLoggedInView_();
        }
        return;
    }

    StoreCloudServer(fields.serverIndex);
    StoreCredentials(*context_, {fields.account, fields.password, fields.saveAccount, fields.savePassword,
                                 fields.serverIndex < 0 ? 0 : fields.serverIndex},
                     switches_, parts_.credentials);

    client_ = std::make_unique<AuthClient>(sink_, authBaseUrl_);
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
    } else if (platform::InstanceLock::Exists(CzarnlauncherApp::kGameLockName)) {
        Ui().ShowMessage(ErrorBoxMessage(kGameRunningText));
    } else if (CloudClientRuns()) {
        Ui().ShowMessage(ErrorBoxMessage(kCloudRunningText));
    } else {
        showLoggedInView_();
    }
    SetLoginControlsEnabled(true);
    client_->ResetLoginResult();
}

void LoginFormLogic::LoginWithProvider(int kind, const LoginFields& fields)
{
    if (!EditionRules(parts_.flags).UpdatesRun() || RefusedForMaintenance())
        return;
    StoreCloudServer(fields.serverIndex);
    StartOpenId(kind, MainControl::kLogin);
}

void LoginFormLogic::OpenIdSelect()
{
    if (!EditionRules(parts_.flags).OpenIdSelectAvailable() || RefusedForMaintenance())
        return;
    const int kind = windows_.RunOpenIdSelect();
    if (kind == OpenIDManager::kLine || kind == OpenIDManager::kTwitter)
        StartOpenId(kind, MainControl::kHiddenStart);
}

void LoginFormLogic::OpenIdStart()
{
    if (!EditionRules(parts_.flags).OpenIdStartAvailable() || RefusedForMaintenance())
        return;
    const int kind = Settings().ReadInt(SettingKeys::kOpenIdKind);
    if (kind != OpenIDManager::kNone)
        StartOpenId(kind, MainControl::kHiddenStart);
}

void LoginFormLogic::StartOpenId(int kind, MainControl continueButton)
{
    parts_.openId.Start(kind, [this, continueButton] { windows_.PostClick(continueButton); });
}

void LoginFormLogic::StoreCloudServer(int serverIndex)
{
    if (serverIndex < 0 || static_cast<size_t>(serverIndex) >= kDebugServerNames.size())
        return;
    const std::string_view name = kDebugServerNames[static_cast<size_t>(serverIndex)];
    ::Login().cloudServer = std::string(name.substr(0, kCloudServerLimit));
}

void LoginFormLogic::SetLoginControlsEnabled(bool enabled)
{
    for (const MainControl control :
         {MainControl::kAccount, MainControl::kPassword, MainControl::kSaveAccount, MainControl::kSavePassword,
          MainControl::kLogin, MainControl::kRegister, MainControl::kLine, MainControl::kTwitter,
          MainControl::kPlayerSite, MainControl::kFileCheck, MainControl::kConfig})
        controls_.Enable(control, enabled);
}

bool LoginFormLogic::SaveLoginSettings()
{
    return context_ && context_->SaveTable(kSettingsFile, "Ini");
}
