/*
 * Answers the demo's login and one-time-password requests with small JSON bodies. Login checks
 * "id" and "password" against a fixed account table and a shared password. A successful login gets
 * a fresh token, but only an account that needs a one-time password has its token kept in
 * pendingByToken_, under lock_. OneTimePassword looks that token up, matches its user id, and then
 * either completes the login or counts a wrong attempt. It can only succeed after a Login of such
 * an account.
 */
#include "demo/DemoAccounts.h"

#include <array>
#include <optional>
#include <random>
#include <sstream>
#include <string_view>

#include "json/Exception.h"
#include "json/Reader.h"

namespace {

struct Account {
    std::string_view id;
    std::string_view userId;
    int result;  // 0 for a successful login
    bool otpRequired;
};

// Each id appears once. The locked, suspended and unregistered accounts pass the password check,
// but they answer their own result instead of a token.
constexpr Account kAccounts[] = {
    {"player", "10000001", 0, false},
    {"otpplayer", "10000002", 0, true},
    {"locked", "10000003", DemoAccounts::kLocked, false},
    {"suspended", "10000004", DemoAccounts::kSuspended, false},
    {"unregistered", "10000005", DemoAccounts::kUnregistered, false},
};

std::string ResultOnly(int result)
{
    return "{\"result\":" + std::to_string(result) + "}";
}

// The named string members of a JSON object body; nothing when the body is
// no object or one of them is missing or not a string.
template <size_t N>
std::optional<std::array<std::string, N>> StringMembers(const std::string& body, const char* const (&names)[N])
{
    try {
        json::Object object;
        std::istringstream in(body);
        json::Reader::Read(object, in);
        std::array<std::string, N> values;
        for (size_t i = 0; i < N; ++i) {
            const json::UnknownElement* element = object.Find(names[i]);
            if (!element)
                return std::nullopt;
            values[i] = static_cast<const json::String&>(*element).Value();
        }
        return values;
    } catch (const json::Exception&) {
        return std::nullopt;
    }
}

// 32 hexadecimal digits, fresh for every login.
std::string NewToken()
{
    // Each thread has its own generator, seeded once from std::random_device.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string token;
    // Each of the two 64-bit draws is written as 16 digits, from the top nibble (shift 60) down to
    // the lowest (shift 0), which gives the 32 digits.
    for (int half = 0; half < 2; ++half) {
        const uint64_t bits = generator();
        for (int shift = 60; shift >= 0; shift -= 4)
            token += kDigits[(bits >> shift) & 0xF];
    }
    return token;
}

}  // namespace

std::string DemoAccounts::Login(const std::string& body)
{
    static constexpr const char* kNames[] = {"id", "password"};
    const auto fields = StringMembers(body, kNames);
    if (!fields)
        return ResultOnly(kMalformedRequest);
    const auto& [id, password] = *fields;

    const Account* account = nullptr;
    for (const Account& candidate : kAccounts) {
        if (candidate.id == id)
            account = &candidate;
    }
    // An unknown id and a wrong password get the same answer. The password is checked before an
    // account's own result, so a locked account with a wrong password reads as a wrong password.
    if (!account || password != kPassword)
        return ResultOnly(kWrongIdOrPassword);
    if (account->result != 0)
        return ResultOnly(account->result);

    const std::string token = NewToken();
    // Only a pending login needs to be found again, so tokens of accounts without a one-time
    // password are not kept.
    if (account->otpRequired) {
        std::lock_guard guard(lock_);
        pendingByToken_[token] = PendingLogin{std::string(account->userId)};
    }
    return "{\"result\":0,\"userId\":\"" + std::string(account->userId) + "\",\"token\":\"" + token +
           "\",\"otpRequired\":" + (account->otpRequired ? "true" : "false") + "}";
}

std::string DemoAccounts::OneTimePassword(const std::string& body)
{
    static constexpr const char* kNames[] = {"userId", "token", "otp"};
    const auto fields = StringMembers(body, kNames);
    if (!fields)
        return ResultOnly(kMalformedRequest);
    const auto& [userId, token, otp] = *fields;

    std::lock_guard guard(lock_);
    const auto pending = pendingByToken_.find(token);
    // Each of these answers as an unknown login: a token paired with another user id, a completed
    // login, or one dropped after too many attempts.
    if (pending == pendingByToken_.end() || pending->second.userId != userId)
        return ResultOnly(kUnknownLogin);
    if (otp == kOneTimePassword) {
        pendingByToken_.erase(pending);
        return ResultOnly(0);
    }
    // Each wrong code counts. Once kOneTimePasswordAttempts wrong codes are reached, the pending
    // login is dropped and the player has to log in again.
    if (++pending->second.wrongAttempts < kOneTimePasswordAttempts)
        return ResultOnly(kWrongOneTimePassword);
    pendingByToken_.erase(pending);
    return ResultOnly(kOneTimePasswordLocked);
}
