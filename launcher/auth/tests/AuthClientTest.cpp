/*
 * Tests AuthClient against a local HTTPS auth service whose certificate comes from a test
 * authority, trusted through an environment variable, with all proxy variables unset. Each test
 * scripts answers per account or user id, sends a request, waits for the sink to count the
 * announcement made on the HTTP thread, then reads and resets the result slot. The tests cover:
 * the session filled by a login, the exact request sent, the code each kind of answer becomes,
 * input length limits, the URL cut, transport errors mapped to 8000 plus their error, the answer
 * size limit, and no callback after the client is gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "auth/AuthClient.h"
#include "auth/LoginSession.h"
#include "host/Deployment.h"
#include "platform/HttpErrors.h"
#include "support/AuthService.h"
#include "support/FaultServer.h"
#include "support/FreePort.h"
#include "support/ScopedEnvironment.h"
#include "support/TestCertificateAuthority.h"

using testsupport::AuthService;
using testsupport::FaultServer;

namespace {

// The window's side: counts the answers announced from the HTTP thread.
class AnswerCounter final : public AuthAnswerSink {
public:
    // Runs on the HTTP thread. The increment and the notification happen under the lock, so
    // WaitFor cannot miss them.
    void PostAuthAnswer() override
    {
        std::lock_guard guard(lock_);
        ++answers_;
        changed_.notify_all();
    }

    // True once `count` answers have come; the deadline only keeps a broken
    // client from hanging the suite.
    bool WaitFor(int count)
    {
        std::unique_lock guard(lock_);
        // The predicate also counts answers that came before the wait began. A 60-second time-out
        // returns false, which fails the caller's EXPECT.
        return changed_.wait_for(guard, std::chrono::seconds(60), [&] { return answers_ >= count; });
    }

    int Answers()
    {
        std::lock_guard guard(lock_);
        return answers_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int answers_ = 0;
};

class AuthClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        // The session is process-wide, so it is reset to keep earlier tests' values from leaking
        // in.
        Login() = LoginSession{};
        // A session takes the trusted certificates as they are when it is made.
        client = std::make_unique<AuthClient>(sink, service.BaseUrl());
    }

    // Logs in and returns the code of the one answer that follows.
    int LogIn(const std::string& account, const std::string& password = "pw")
    {
        // The count is taken before sending, so waiting for one more counts only this request's
        // answer.
        const int before = sink.Answers();
        EXPECT_TRUE(client->SendLogin(account, password));
        EXPECT_TRUE(sink.WaitFor(before + 1));
        const int code = client->LoginResult();
        // The slot is reset so the next call starts again from kNoResult.
        client->ResetLoginResult();
        return code;
    }

    int SendOtp(const std::string& userId, const std::string& otp)
    {
        const int before = sink.Answers();
        // The token sent is "token-" plus the user id, which the body check below relies on.
        EXPECT_TRUE(client->SendOneTimePassword(userId, "token-" + userId, otp));
        EXPECT_TRUE(sink.WaitFor(before + 1));
        const int code = client->OtpResult();
        client->ResetOtpResult();
        return code;
    }

    testsupport::TestCertificateAuthority authority;
    testsupport::ScopedEnvironment environment;
    AuthService service{authority.ServerCertificateFile(), authority.ServerKeyFile()};
    AnswerCounter sink;
    std::unique_ptr<AuthClient> client;
};

TEST_F(AuthClientTest, SuccessfulLoginFillsTheSession)
{
    // The stale value shows that a successful answer overwrites the session.
    Login().userId = "stale";
    service.SetLoginAnswer("player", {200, R"({"result":0,"userId":"u-1","token":"tok-1","otpRequired":false})"});
    // Before any request the slot holds kNoResult.
    EXPECT_EQ(client->LoginResult(), AuthClient::kNoResult);

    EXPECT_EQ(LogIn("player", "pw"), 0);
    EXPECT_EQ(Login().account, "player");
    EXPECT_EQ(Login().password, "pw");
    EXPECT_EQ(Login().userId, "u-1");
    EXPECT_EQ(Login().sessionToken, "tok-1");
    EXPECT_FALSE(Login().otpRequired);
    EXPECT_EQ(client->LoginResult(), AuthClient::kNoResult) << "reset by the handler";

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/auth/v1/auth");
    // Keys are "id" and "password", with the values quoted as JSON strings.
    EXPECT_EQ(requests[0].body, R"({"id":"player","password":"pw"})");
    EXPECT_EQ(requests[0].contentType, "application/json; charset=utf-8");
    EXPECT_EQ(requests[0].userAgent, "ZARN Launcher");
}

TEST_F(AuthClientTest, OneTimePasswordFollowsWhenTheServiceAsksForIt)
{
    service.SetLoginAnswer("guarded", {200, R"({"result":0,"userId":"u-2","token":"tok-2","otpRequired":true})"});
    service.SetOtpAnswer("u-2", {200, R"({"result":0})"});
    // u-3 answers 5001, which turns OtpAccepted back to false after u-2's success.
    service.SetOtpAnswer("u-3", {200, R"({"result":5001})"});

    ASSERT_EQ(LogIn("guarded"), 0);
    EXPECT_TRUE(Login().otpRequired);
    EXPECT_EQ(Login().userId, "u-2");

    EXPECT_EQ(SendOtp("u-2", "123456"), 0);
    EXPECT_TRUE(client->OtpAccepted());
    EXPECT_EQ(client->LoginResult(), AuthClient::kNoResult) << "an OTP answer has its own slot";
    EXPECT_EQ(SendOtp("u-3", "654321"), 5001);
    EXPECT_FALSE(client->OtpAccepted());

    const auto requests = service.Requests();
    // Three requests in all: the login and the two one-time passwords.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].target, "/auth/v1/otpAuth");
    EXPECT_EQ(requests[1].body, R"({"userId":"u-2","token":"token-u-2","otp":"123456"})");
    EXPECT_EQ(requests[1].contentType, "application/json; charset=utf-8");
}

struct AnswerCase {
    const char* name;
    AuthService::Answer answer;
    int code;
};

TEST_F(AuthClientTest, AnswersBecomeTheirCodes)
{
    // Unparsable bodies, a missing result and a result given as text all become 9000. Fractions
    // are cut toward zero (12.7 gives 12, -12.7 gives -12), 1e300 is clamped to the int maximum,
    // status 500 gives 8000 + 500 = 8500, and a 201 body is still read.
    std::vector<AnswerCase> cases{
        {"html error page", {200, "<html><body>Service Unavailable</body></html>", "text/html"}, 9000},
        {"no result", {200, R"({"userId":"u","token":"t","otpRequired":false})"}, 9000},
        {"result as text", {200, R"({"result":"0"})"}, 9000},
        {"empty body", {200, ""}, 9000},
        {"fraction", {200, R"({"result":12.7})"}, 12},
        {"negative fraction", {200, R"({"result":-12.7})"}, -12},
        {"minus one", {200, R"({"result":-1})"}, -1},
        {"huge", {200, R"({"result":1e300})"}, 2147483647},
        {"server error", {500, "oops", "text/plain"}, 8500},
        {"created", {201, R"({"result":5002})"}, 5002},
    };
    // 5987 has no text of its own, yet it comes through unchanged: the client passes service codes
    // on as they are.
    for (const int code : {5001, 5002, 5003, 5005, 5006, 5009, 5010, 5016, 5987})
        cases.push_back({"service code", {200, "{\"result\":" + std::to_string(code) + "}"}, code});
    // Each case gets its own account, so the scripted answers cannot overwrite one another.
    for (size_t i = 0; i < cases.size(); ++i)
        service.SetLoginAnswer("case" + std::to_string(i), cases[i].answer);

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(LogIn("case" + std::to_string(i)), cases[i].code) << cases[i].name << " " << cases[i].answer.body;
    // Every answer is announced exactly once, whatever its code.
    EXPECT_EQ(sink.Answers(), static_cast<int>(cases.size())) << "one announcement per answer";
}

TEST_F(AuthClientTest, IncompleteLoginAnswerKeepsWhatCameBeforeTheGap)
{
    service.SetLoginAnswer("partial", {200, R"({"result":0,"userId":"u-9","token":"tok-9"})"});
    // The missing otpRequired makes the answer incomplete, but userId and token, which came before
    // it, are already in the session.
    EXPECT_EQ(LogIn("partial"), AuthClient::kIncompleteAnswer);
    EXPECT_EQ(Login().userId, "u-9");
    EXPECT_EQ(Login().sessionToken, "tok-9");
    EXPECT_FALSE(Login().otpRequired);
}

TEST_F(AuthClientTest, AnswerLongerThanTheReceiveBufferArrivesWhole)
{
    // The token is three receive buffers plus 17 bytes long, so it needs at least four reads.
    const std::string token(3 * AuthClient::kReceiveBufferSize + 17, 't');
    service.SetLoginAnswer("long", {200, R"({"result":0,"userId":"u","token":")" + token + R"(","otpRequired":true})"});
    EXPECT_EQ(LogIn("long"), 0);
    EXPECT_EQ(Login().sessionToken, token);
    EXPECT_TRUE(Login().otpRequired);
}

TEST_F(AuthClientTest, AwkwardTextArrivesIntact)
{
    const std::string account = "名前\"\\";
    // The explicit length 14 keeps the trailing NUL byte, which a C string would drop.
    const std::string password = std::string("q\"b\\s/\n\r\t\x01\x1F\x7F \0", 14) + "パスワード";
    // 8404 shows that the request went out and that the service answered an account with nothing
    // scripted.
    EXPECT_EQ(LogIn(account, password), 8404) << "nothing scripted for this account";
    EXPECT_EQ(Login().password, password);

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body,
              R"({"id":"名前\"\\","password":"q\"b\\s/\u000A\u000D\u0009\u0001\u001F\u007F \u0000パスワード"})");
}

TEST_F(AuthClientTest, OverlongInputIsRefusedWithoutSending)
{
    // Thirty-two kanji are 96 UTF-8 bytes yet are accepted like 32 ASCII letters, so the limit
    // counts characters; a 33rd character of either kind is refused.
    const std::string ascii32(32, 'a');
    std::string japanese32;
    for (int i = 0; i < 32; ++i)
        japanese32 += "字";
    struct Case {
        std::string account;
        std::string password;
        bool sent;
    };
    const Case cases[] = {
        {ascii32, japanese32, true},
        {japanese32, ascii32, true},
        {ascii32 + "a", "pw", false},
        {"player", japanese32 + "字", false},
    };
    for (const Case& c : cases) {
        Login() = LoginSession{};
        Login().userId = "before";
        const size_t before = service.Requests().size();
        if (c.sent) {
            EXPECT_EQ(LogIn(c.account, c.password), 8404);
            EXPECT_EQ(service.Requests().size(), before + 1);
            EXPECT_EQ(Login().password, c.password);
        } else {
            const int answers = sink.Answers();
            // A refused input returns false before anything changes: there is no request, no
            // session update (even the password stays empty) and no announcement.
            EXPECT_FALSE(client->SendLogin(c.account, c.password));
            EXPECT_EQ(Login().userId, "before") << "the session stays as it was";
            EXPECT_EQ(Login().password, "");
            EXPECT_EQ(client->LoginResult(), AuthClient::kNoResult);
            EXPECT_EQ(sink.Answers(), answers);
        }
    }
    EXPECT_EQ(service.Requests().size(), 2u);

    // A token from the service can be long; the body is never cut to fit.
    EXPECT_FALSE(client->SendOneTimePassword("u", std::string(1000, 't'), "123456"));
    EXPECT_EQ(service.Requests().size(), 2u);
}

TEST_F(AuthClientTest, DefaultBaseIsTheDeploymentsAuthenticationHost)
{
    const std::string saved = CurrentDeployment().authHost;
    // The host is swapped only while the client is constructed, and the later login still reaches
    // the service, so the client takes the host at construction.
    CurrentDeployment().authHost = "127.0.0.1:" + std::to_string(service.Port());
    client = std::make_unique<AuthClient>(sink);
    CurrentDeployment().authHost = saved;
    service.SetLoginAnswer("player", {200, R"({"result":0,"userId":"u","token":"t","otpRequired":false})"});
    EXPECT_EQ(LogIn("player"), 0);
}

TEST_F(AuthClientTest, UrlIsCutTo255Bytes)
{
    // The cut removes the endpoint name, leaving the query a base may carry.
    std::string base = service.BaseUrl() + "auth?pad=";
    // The base alone fills kMaxUrlLength, so the endpoint name appended to it is cut off, and the
    // request target equals the padded base.
    base += std::string(AuthClient::kMaxUrlLength - base.size(), 'x');
    client->SetBaseUrl(base);
    EXPECT_EQ(LogIn("player"), 8404);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ("https://127.0.0.1:" + std::to_string(service.Port()) + requests[0].target, base);
}

TEST_F(AuthClientTest, TransportFailuresBecome8000PlusTheirError)
{
    testsupport::TestCertificateAuthority stranger;
    // The trailing true makes the service hold this answer, which lets the 300 ms receive time-out
    // of the first case run out.
    service.SetLoginAnswer("stalled", {200, R"({"result":0})", "application/json", true});
    const struct {
        const char* name;
        std::string trusted;
        std::string baseUrl;
        int receiveTimeoutMs;
        int error;
    } cases[] = {
        {"stall past the receive time-out", authority.CaFile(), service.BaseUrl(), 300,
         platform::http::kErrorTimeout},
        {"certificate of an unknown authority", stranger.CaFile(), service.BaseUrl(), 30000,
         platform::http::kErrorSecureFailure},
        {"nothing listening", authority.CaFile(),
         "https://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/auth/v1/", 30000,
         platform::http::kErrorCannotConnect},
    };
    for (const auto& c : cases) {
        // Set before the client is made, since a session takes the trusted certificates when it is
        // created.
        environment.Set("ZARN_CA_FILE", c.trusted);
        client = std::make_unique<AuthClient>(sink, c.baseUrl);
        // Only the receive time-out differs between cases; the others stay at 10 seconds.
        client->SetTimeouts(10000, 10000, 10000, c.receiveTimeoutMs);
        EXPECT_EQ(LogIn("stalled"), AuthClient::kTransportBase + c.error) << c.name;
    }
}

// The service answers in a few hundred bytes; a longer answer is refused as
// unreadable rather than held, whether its length is announced or not.
TEST_F(AuthClientTest, AnswerLongerThanOneMebibyteIsUnreadable)
{
    // 1,048,576 bytes.
    constexpr size_t kLimit = 1 << 20;
    // A valid login answer of exactly `size` bytes.
    const auto answerOf = [](size_t size) {
        const std::string head = R"({"result":0,"userId":"u","token":"t","otpRequired":false,"pad":")";
        // The 2 subtracted covers the closing quote and brace, so the answer is exactly `size`
        // bytes long.
        return head + std::string(size - head.size() - 2, 'x') + "\"}";
    };
    testsupport::FaultServer chunked;
    FaultServer::Behavior behavior;
    behavior.body = answerOf(kLimit + 1);
    behavior.contentType = "application/json";
    // Without a Content-Length header, the client has to enforce the limit while reading rather
    // than from the announced length.
    behavior.omitContentLength = true;
    chunked.SetRoute("/auth/v1/auth", behavior);

    const struct {
        const char* name;
        std::string baseUrl;
        size_t size;
        int code;
    } cases[] = {
        {"announced, at the limit", service.BaseUrl(), kLimit, 0},
        {"announced, one byte over", service.BaseUrl(), kLimit + 1, AuthClient::kUnreadableAnswer},
        {"chunked, one byte over", chunked.Url("auth/v1/"), kLimit + 1, AuthClient::kUnreadableAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.SetLoginAnswer("big", {200, answerOf(c.size)});
        client = std::make_unique<AuthClient>(sink, c.baseUrl);
        EXPECT_EQ(LogIn("big"), c.code);
        // An unreadable answer leaves userId empty, even though the case before it had set it to
        // "u".
        EXPECT_EQ(Login().userId, c.code == 0 ? "u" : "");
    }
}

TEST_F(AuthClientTest, DestroyedClientIsNeverCalledBack)
{
    service.SetLoginAnswer("stalled", {200, R"({"result":0,"userId":"u","token":"t","otpRequired":false})",
                                       "application/json", true});
    ASSERT_TRUE(client->SendLogin("stalled", "pw"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Waits until the service holds the request, so the client is destroyed while the request is
    // in flight.
    while (service.Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(service.Requests().size(), 1u);
    client.reset();
    service.Stop();  // the answer goes out now, to nobody
    // Gives a stray callback time to arrive before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sink.Answers(), 0);
}

}  // namespace
