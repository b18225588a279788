#pragma once

#include <map>
#include <mutex>
#include <string>

// The accounts of the demo authentication service and the one-time-password
// logins it has started. Takes the request bodies the launcher posts and
// gives the JSON answers, so the rules hold without a server around them.
//
// Accounts (password "zarn" for all): "player" logs in; "otpplayer" logs in
// and then needs the one-time password "123456"; "locked", "suspended" and
// "unregistered" are refused with their service codes. Any other account or
// password is refused with 5001.
class DemoAccounts {
public:
    static constexpr const char* kPassword = "zarn";
    static constexpr const char* kOneTimePassword = "123456";

    static constexpr int kWrongIdOrPassword = 5001;
    static constexpr int kWrongOneTimePassword = 5001;
    static constexpr int kOneTimePasswordLocked = 5002;
    static constexpr int kLocked = 5003;
    // A one-time password for a login that is not waiting for one.
    static constexpr int kUnknownLogin = 5004;
    static constexpr int kSuspended = 5006;
    static constexpr int kUnregistered = 5010;
    static constexpr int kMalformedRequest = 5016;
    // Wrong one-time passwords allowed before the login is dropped.
    static constexpr int kOneTimePasswordAttempts = 3;

    // Both are thread-safe: the service answers on several threads. A body
    // that is no JSON object with the named string members gets 5016.

    // {"id":..,"password":..} → {"result":0,"userId":..,"token":..,"otpRequired":..}
    // or {"result":code}.
    std::string Login(const std::string& body);
    // {"userId":..,"token":..,"otp":..} → {"result":0} or {"result":code}. The
    // third wrong password in a row (5001 before) locks the login with 5002.
    std::string OneTimePassword(const std::string& body);

private:
    struct PendingLogin {
        std::string userId;
        int wrongAttempts = 0;
    };

    // The service's threads answer requests side by side.
    std::mutex lock_;
    std::map<std::string, PendingLogin> pendingByToken_;
};
