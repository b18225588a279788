#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "uilogic/SecondsClock.h"

// The Enter key in a login window's two fields: in the account field it
// moves on to the password, in the password field it logs in, but not in
// the second the account field took it (one key press reaches both fields).
class LoginEnterKey {
public:
    enum class Field { kAccount, kPassword };
    enum class Action { kNone, kFocusPassword, kLogIn };

    explicit LoginEnterKey(SecondsClock clock)
        : clock_(std::move(clock))
    {
    }

    Action Press(Field field, const std::string& account, const std::string& password);

private:
    SecondsClock clock_;
    int64_t enterTime_ = 0;
};
