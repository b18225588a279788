#pragma once

#include <cstddef>
#include <string>

#include "auth/LoginCredentials.h"
#include "script/DirectoryContext.h"
#include "settings/CredentialStore.h"

// What the player has typed and chosen in a login window.
struct LoginFields {
    std::string account;
    std::string password;
    bool saveAccount = false;
    bool savePassword = false;
    int serverIndex = -1;  // selected entry of the cloud server list; -1 without a selection
};

// A login window's own settings: "user_cloud.zarn" of the data folder in a
// script context of the window's, the debug file "user_cloud.debug.zarn"
// beside it, and what a login keeps of the form.
class LoginSettingsFile {
public:
    static constexpr const char* kSettingsFile = "user_cloud.zarn";
    static constexpr const char* kDebugFile = "user_cloud.debug.zarn";
    static constexpr const char* kAuthUrlKey = "Debug.Settings.AuthURL";
    static constexpr size_t kCloudServerLimit = 31;

    // Runs the settings file, then the debug file when there is one, in a
    // new context; missing files are normal.
    void Load();

    bool DebugLoaded() const { return debugLoaded_; }
    const LoginDebugSwitches& Switches() const { return switches_; }
    // The debug file's authentication base URL; empty when it names none.
    const std::string& AuthUrl() const { return authUrl_; }

    // What the window's fields show.
    LoginForm Restore(CredentialStore& store);
    // A login's first step: the chosen server into the login session and
    // the form into the table.
    void StoreLogin(const LoginFields& fields, CredentialStore& store);
    // The chosen server's name into the login session; nothing without a
    // selection.
    static void StoreCloudServer(int serverIndex);
    // Writes the table Ini to "user_cloud.zarn"; false before Load or when
    // the file cannot be written.
    bool Save();

private:
    Mirev::SmartPointer::SharedPtr<Mirev::Script::DirectoryContext> context_;
    LoginDebugSwitches switches_;
    bool debugLoaded_ = false;
    std::string authUrl_;
};
