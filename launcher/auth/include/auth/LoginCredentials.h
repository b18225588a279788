#pragma once

#include <array>
#include <string>
#include <string_view>

#include "script/Context.h"
#include "settings/CredentialStore.h"

// What the login window remembers between runs, in the table Ini of its own
// settings file ("user_cloud.zarn"; the window writes the file).
struct LoginForm {
    std::string account;
    std::string password;
    bool saveAccount = false;
    bool savePassword = false;
    int serverIndex = 0;  // into kDebugServerNames
};

// Debug settings that unlock parts of the login window.
struct LoginDebugSwitches {
    static constexpr const char* kEnableSavePasswordKey = "Debug.Settings.EnableSavePassword";
    static constexpr const char* kEnableServerListKey = "Debug.Settings.EnableCloudServerList";

    bool enableSavePassword = false;
    bool enableServerList = false;

    // The switches as the debug settings in `context` set them.
    static LoginDebugSwitches Read(Mirev::Script::Context& context);
};

// The servers the debug server list offers, by index.
inline constexpr std::array<std::string_view, 6> kDebugServerNames{
    "a_master", "a_debug", "b_master", "b_debug", "c_master", "c_debug",
};

// Where the window's saved password lives instead of its settings file.
inline constexpr const char* kLoginPasswordStoreAccount = "zarnlauncher/user_cloud/Ini.Login.Password";

// Writes the form into Ini.Login. The file only ever holds an empty
// Ini.Login.Password; a password to keep goes to `store`, and when the store
// refuses it Ini.Login.SavePassword becomes false and the player is told (text
// 650). Keys of switches that are off are removed.
void StoreCredentials(Mirev::Script::Context& context, const LoginForm& form, const LoginDebugSwitches& switches,
                      CredentialStore& store);

// The form as StoreCredentials left it. A clear-text Ini.Login.Password an
// older launcher wrote moves to `store` and is blanked in the table. A
// server index outside kDebugServerNames reads as 0.
LoginForm RestoreCredentials(Mirev::Script::Context& context, const LoginDebugSwitches& switches,
                             CredentialStore& store);
