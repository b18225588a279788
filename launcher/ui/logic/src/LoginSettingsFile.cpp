#include "uilogic/LoginSettingsFile.h"

#include "app/Configuration.h"
#include "auth/LoginSession.h"
#include "foundation/Directories/StartUpInformation.h"
#include "platform/FileSystem.h"

namespace {

constexpr const char* kDebugTable = "Debug";

// The script layer finds settings files in the registered data folder; with
// none they would land in the working directory.
bool DataFolderKnown()
{
    using Mirev::Directories::StartUpInformation;
    const StartUpInformation* information = StartUpInformation::Current();
    return information && !information->Directory(StartUpInformation::kDataDirectory).empty();
}

}  // namespace

void LoginSettingsFile::Load()
{
    context_ = Mirev::Script::DirectoryContext::Create();
    const bool dataFolderKnown = DataFolderKnown();
    if (dataFolderKnown)
        context_->DoSettingsFile(kSettingsFile);
    // Debug keys count only from the debug file: the settings file is the
    // player's and gets passed around, and must not move the login elsewhere.
    context_->Find(kDebugTable)->SetNil();
    switches_ = LoginDebugSwitches();
    authUrl_.clear();
    debugLoaded_ = dataFolderKnown && platform::FileExists(Config().dataDirectory + kDebugFile);
    if (!debugLoaded_)
        return;
    context_->DoSettingsFile(kDebugFile);
    switches_ = LoginDebugSwitches::Read(*context_);
    if (const auto url = context_->Find(kAuthUrlKey); url->IsString())
        authUrl_ = url->GetString();
}

LoginForm LoginSettingsFile::Restore(CredentialStore& store)
{
    return RestoreCredentials(*context_, switches_, store);
}

void LoginSettingsFile::StoreLogin(const LoginFields& fields, CredentialStore& store)
{
    StoreCloudServer(fields.serverIndex);
    StoreCredentials(*context_,
                     {fields.account, fields.password, fields.saveAccount, fields.savePassword,
                      fields.serverIndex < 0 ? 0 : fields.serverIndex},
                     switches_, store);
}

void LoginSettingsFile::StoreCloudServer(int serverIndex)
{
    if (serverIndex < 0 || static_cast<size_t>(serverIndex) >= kDebugServerNames.size())
        return;
    const std::string_view name = kDebugServerNames[static_cast<size_t>(serverIndex)];
    Login().cloudServer = std::string(name.substr(0, kCloudServerLimit));
}

bool LoginSettingsFile::Save()
{
    return context_ && DataFolderKnown() && context_->SaveTable(kSettingsFile, "Ini");
}
