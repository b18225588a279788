/*
 * Turns Enter into a focus move or a login. A login needs both fields filled and a full second
 * after leaving the account field. For example, Enter in the account field at second 100 sets 101,
 * so a login is allowed only from second 102.
 */
#include "uilogic/LoginEnterKey.h"

LoginEnterKey::Action LoginEnterKey::Press(Field field, const std::string& account, const std::string& password)
{
    const int64_t now = clock_();
    if (field == Field::kAccount) {
        if (account.empty())
            return Action::kNone;
        enterTime_ = now + 1;
        return Action::kFocusPassword;
    }
    if (enterTime_ < now && !account.empty() && !password.empty())
        return Action::kLogIn;
    return Action::kNone;
}
