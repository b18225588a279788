// The demo service's rules, straight on the request bodies the launcher posts.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "demo/DemoAccounts.h"
#include "json/Reader.h"

namespace {

// The answer as the launcher reads it; the test fails on an unreadable one.
json::Object Read(const std::string& answer)
{
    // EXPECT_NO_THROW catches a throw from the reader, records a failure with the raw answer and
    // lets the test go on with the object as it stands, so one bad answer does not stop the
    // remaining cases.
    json::Object object;
    std::istringstream in(answer);
    EXPECT_NO_THROW(json::Reader::Read(object, in)) << answer;
    return object;
}

// Gives -1 when the answer has no "result" member; otherwise the JSON number is cast to int, so an
// answer of {"result":0} gives 0.
int Result(const std::string& answer)
{
    const json::Object object = Read(answer);
    const auto* result = object.Find("result");
    return result ? static_cast<int>(static_cast<const json::Number&>(*result).Value()) : -1;
}

// The cast assumes the named member holds a JSON string, as userId and token do in a successful
// login answer.
std::string Text(const json::Object& object, const std::string& name)
{
    return static_cast<const json::String&>(object[name]).Value();
}

// The body is pasted together without escaping, so id and password must not hold quotes or
// backslashes; every caller passes plain words.
std::string LoginBody(const std::string& id, const std::string& password)
{
    return R"({"id":")" + id + R"(","password":")" + password + R"("})";
}

// Members come in the order userId, token, otp, all as strings and unescaped like LoginBody.
std::string OtpBody(const std::string& userId, const std::string& token, const std::string& otp)
{
    return R"({"userId":")" + userId + R"(","token":")" + token + R"(","otp":")" + otp + R"("})";
}

// What a waiting login is known by: a one-time-password request must repeat both values exactly.
struct Session {
    std::string userId;
    std::string token;
};

// The otpplayer account answers otpRequired true, so each call leaves a new login waiting for its
// one-time password under its own token.
Session LogInWithOtp(DemoAccounts& accounts)
{
    const json::Object answer = Read(accounts.Login(LoginBody("otpplayer", "zarn")));
    return {Text(answer, "userId"), Text(answer, "token")};
}

}  // namespace

// All cases share one DemoAccounts so that each token can be compared with the one issued just
// before it.
TEST(DemoAccounts, SuccessfulLoginsCarryWhatTheLauncherNeeds)
{
    const struct {
        std::string body;
        std::string userId;
        bool otpRequired;
    } cases[] = {
        {LoginBody("player", "zarn"), "10000001", false},
        {LoginBody("otpplayer", "zarn"), "10000002", true},
        // Read as JSON, not matched as text: spacing and member order do not matter.
        {"{ \"password\" : \"zarn\" ,\r\n  \"id\" : \"player\" }", "10000001", false},
    };
    DemoAccounts accounts;
    std::string previousToken;
    for (const auto& c : cases) {
        const json::Object answer = Read(accounts.Login(c.body));
        EXPECT_EQ(static_cast<const json::Number&>(answer["result"]).Value(), 0) << c.body;
        EXPECT_EQ(Text(answer, "userId"), c.userId) << c.body;
        EXPECT_EQ(static_cast<const json::Boolean&>(answer["otpRequired"]).Value(), c.otpRequired) << c.body;
        const std::string token = Text(answer, "token");
        // A token is 32 characters drawn only from lower-case hex digits.
        EXPECT_EQ(token.size(), 32u) << c.body;
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        EXPECT_NE(token, previousToken) << "every login gets its own token";
        previousToken = token;
    }
}

// A refusal is exactly {"result":N}: no userId, token or otpRequired goes back with it.
TEST(DemoAccounts, RefusedLoginsAnswerOnlyTheServiceCode)
{
    const struct {
        std::string body;
        int result;
    } cases[] = {
        {LoginBody("locked", "zarn"), DemoAccounts::kLocked},
        {LoginBody("suspended", "zarn"), DemoAccounts::kSuspended},
        {LoginBody("unregistered", "zarn"), DemoAccounts::kUnregistered},
        {LoginBody("player", "wrong"), DemoAccounts::kWrongIdOrPassword},
        {LoginBody("player", "Zarn"), DemoAccounts::kWrongIdOrPassword},
        {LoginBody("Player", "zarn"), DemoAccounts::kWrongIdOrPassword},
        {LoginBody("nobody", "zarn"), DemoAccounts::kWrongIdOrPassword},
        // The password is checked before an account's state is told.
        {LoginBody("locked", "wrong"), DemoAccounts::kWrongIdOrPassword},
        {"", DemoAccounts::kMalformedRequest},
        {"<html>not json</html>", DemoAccounts::kMalformedRequest},
        {R"({"id":"player"})", DemoAccounts::kMalformedRequest},
        {R"({"id":"player","password":1234})", DemoAccounts::kMalformedRequest},
        {R"({"id":"player","password":"zarn")", DemoAccounts::kMalformedRequest},
    };
    DemoAccounts accounts;
    for (const auto& c : cases) {
        const std::string answer = accounts.Login(c.body);
        // Comparing the whole text proves no other member is present; the next line checks the
        // same answer also parses as JSON.
        EXPECT_EQ(answer, "{\"result\":" + std::to_string(c.result) + "}") << c.body;
        EXPECT_EQ(Result(answer), c.result) << c.body;
    }
}

// After the correct password "123456" finishes the login, the same userId and token are no longer
// known.
TEST(DemoAccounts, OneTimePasswordFinishesTheLoginOnce)
{
    DemoAccounts accounts;
    const Session session = LogInWithOtp(accounts);
    EXPECT_EQ(Result(accounts.OneTimePassword(OtpBody(session.userId, session.token, "123456"))), 0);
    EXPECT_EQ(Result(accounts.OneTimePassword(OtpBody(session.userId, session.token, "123456"))),
              DemoAccounts::kUnknownLogin)
        << "a finished login takes no second one-time password";
}

// With a limit of 3, attempts 1 and 2 answer kWrongOneTimePassword and the third locks the login.
TEST(DemoAccounts, WrongOneTimePasswordsLockTheLoginAtTheLimit)
{
    DemoAccounts accounts;
    const Session session = LogInWithOtp(accounts);
    // The second login is opened before any wrong attempt, so its count starts apart from the
    // first one's.
    const Session other = LogInWithOtp(accounts);
    for (int attempt = 1; attempt < DemoAccounts::kOneTimePasswordAttempts; ++attempt)
        EXPECT_EQ(Result(accounts.OneTimePassword(OtpBody(session.userId, session.token, "000000"))),
                  DemoAccounts::kWrongOneTimePassword)
            << attempt;
    EXPECT_EQ(Result(accounts.OneTimePassword(OtpBody(session.userId, session.token, "000000"))),
              DemoAccounts::kOneTimePasswordLocked);
    EXPECT_EQ(Result(accounts.OneTimePassword(OtpBody(session.userId, session.token, "123456"))),
              DemoAccounts::kUnknownLogin)
        << "a locked login is gone";
    EXPECT_EQ(Result(accounts.OneTimePassword(OtpBody(other.userId, other.token, "123456"))), 0)
        << "another login counts its own attempts";
}

// The plain player login needs no one-time password, so its token never waits for one; mixing one
// login's userId with another's token, or an unknown token, is refused the same way.
TEST(DemoAccounts, OneTimePasswordNeedsALoginWaitingForIt)
{
    DemoAccounts accounts;
    const Session session = LogInWithOtp(accounts);
    const std::string plainToken = Text(Read(accounts.Login(LoginBody("player", "zarn"))), "token");
    const struct {
        std::string body;
        int result;
    } cases[] = {
        {OtpBody("10000001", plainToken, "123456"), DemoAccounts::kUnknownLogin},
        {OtpBody("10000001", session.token, "123456"), DemoAccounts::kUnknownLogin},
        {OtpBody(session.userId, "0123456789abcdef0123456789abcdef", "123456"), DemoAccounts::kUnknownLogin},
        {R"({"userId":"10000002","otp":"123456"})", DemoAccounts::kMalformedRequest},
        {"123456", DemoAccounts::kMalformedRequest},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Result(accounts.OneTimePassword(c.body)), c.result) << c.body;
    // Checked after all the refusals, this shows none of them used up an attempt or removed the
    // waiting login.
    EXPECT_EQ(Result(accounts.OneTimePassword(OtpBody(session.userId, session.token, "123456"))), 0)
        << "refused requests leave the waiting login as it was";
}
