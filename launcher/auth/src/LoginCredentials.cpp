/*
 * Saves and restores the login form between the settings context and a credential store. The
 * account and its save flag go to the context. The password goes only to the store, and only when
 * the save-password switch is on; the context's password entry is then emptied. The server index
 * is written only when the server-list switch is on. A switch that is off sets its entries to nil.
 * Restoring reads the same keys back, first moving any password the context still holds into the
 * store.
 */
#include "auth/LoginCredentials.h"

#include "host/LauncherUi.h"
#include "host/TextTable.h"

using Mirev::Script::Context;

namespace {

constexpr const char* kAccount = "Ini.Login.Account";
constexpr const char* kSaveAccount = "Ini.Login.SaveAccount";
constexpr const char* kSavePassword = "Ini.Login.SavePassword";
constexpr const char* kPassword = "Ini.Login.Password";
constexpr const char* kTarget = "Ini.Login.Target";
// "The password could not be saved."
constexpr int kPasswordNotSavedText = 650;

// Both the text number and the text looked up for it are set on the message.
void TellPasswordNotSaved()
{
    Message message;
    message.textNumber = kPasswordNotSavedText;
    message.text = Texts().Text(kPasswordNotSavedText);
    message.icon = MessageIcon::Warning;
    Ui().ShowWarning(message);
}

// Older launchers kept the password as typed in the file. It goes to the
// store, and the file keeps an empty string even when the store refuses it:
// the player types the password again rather than finding it in a text file.
std::string MoveClearTextPassword(Context& context, CredentialStore& store)
{
    const auto node = context.Find(kPassword);
    if (!node->IsString())
        return {};
    const std::string password = node->GetString();
    if (!password.empty()) {
        store.Save(kLoginPasswordStoreAccount, password);
        node->SetString("");
    }
    return password;
}

}  // namespace

LoginDebugSwitches LoginDebugSwitches::Read(Context& context)
{
    LoginDebugSwitches switches;
    switches.enableSavePassword = context.Find(kEnableSavePasswordKey)->GetBoolean();
    switches.enableServerList = context.Find(kEnableServerListKey)->GetBoolean();
    return switches;
}

void StoreCredentials(Context& context, const LoginForm& form, const LoginDebugSwitches& switches,
                      CredentialStore& store)
{
    // When saving is unchecked the account is cleared, so the next restore shows an empty field.
    context.Find(kAccount)->SetString(form.saveAccount ? form.account : std::string());
    context.Find(kSaveAccount)->SetBoolean(form.saveAccount);

    if (switches.enableSavePassword) {
        bool kept = false;
        if (form.savePassword) {
            kept = store.Save(kLoginPasswordStoreAccount, form.password);
        } else {
            store.Remove(kLoginPasswordStoreAccount);
        }
        // SavePassword records whether the store took the password, not the checkbox, so a refused
        // save is restored as unchecked.
        context.Find(kSavePassword)->SetBoolean(kept);
        context.Find(kPassword)->SetString("");
        // The warning is shown only when the player asked to save and the store refused.
        if (form.savePassword && !kept)
            TellPasswordNotSaved();
    } else {
        context.Find(kSavePassword)->SetNil();
        context.Find(kPassword)->SetNil();
    }

    if (switches.enableServerList)
        context.Find(kTarget)->SetInteger(form.serverIndex);
    else
        context.Find(kTarget)->SetNil();
}

LoginForm RestoreCredentials(Context& context, const LoginDebugSwitches& switches, CredentialStore& store)
{
    LoginForm form;
    if (const auto account = context.Find(kAccount); account->IsString())
        form.account = account->GetString();
    form.saveAccount = context.Find(kSaveAccount)->GetBoolean();

    if (switches.enableSavePassword) {
        form.savePassword = context.Find(kSavePassword)->GetBoolean();
        // The move runs even when saving is off, so a password typed in the file leaves it in
        // either case.
        const std::string moved = MoveClearTextPassword(context, store);
        if (form.savePassword)
            form.password = moved.empty() ? store.Load(kLoginPasswordStoreAccount).value_or(std::string()) : moved;
    }

    if (switches.enableServerList) {
        const int index = context.Find(kTarget)->GetInteger();
        // An index outside the debug server list leaves the form's default index.
        if (index >= 0 && static_cast<size_t>(index) < kDebugServerNames.size())
            form.serverIndex = index;
    }
    return form;
}
