// zarnauthdemo as a process, answering the launcher's own authentication
// client over HTTPS with a certificate from a throw-away CA.

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>

#include "auth/AuthClient.h"
#include "auth/LoginSession.h"
#include "support/ChildProcess.h"
#include "support/Eventually.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"

using testsupport::ChildProcess;
using testsupport::Eventually;
using testsupport::ReadWholeFile;

namespace {

// Wakes the test when the client has evaluated an answer.
class AnswerWait final : public AuthAnswerSink {
public:
    // Called once for each answer the client has evaluated. The count only grows, so callers wait
    // for a running total.
    void PostAuthAnswer() override
    {
        std::lock_guard guard(lock_);
        ++answers_;
        changed_.notify_all();
    }

    void WaitFor(int count)
    {
        std::unique_lock guard(lock_);
        // The predicate also covers answers that arrive before the wait starts, and spurious
        // wakeups.
        changed_.wait(guard, [&] { return answers_ >= count; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int answers_ = 0;
};

class AuthDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The client is pointed at the throw-away CA's certificate, and every proxy variable is
        // removed so the machine's proxy settings play no part.
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        // The service starts first because the client is built with the base URL the service
        // prints.
        StartService();
        // The login state that the checks below read is cleared, so each test starts without a
        // user id or token.
        Login() = LoginSession{};
        client = std::make_unique<AuthClient>(answers, baseUrl);
    }

    // Starts the program and takes the base URL from its first line.
    void StartService()
    {
        // Each start gets its own output file, so after a restart the new process's first line is
        // read, not the old one's.
        output = directory / ("zarnauthdemo" + std::to_string(++starts) + ".out");
        service = std::make_unique<ChildProcess>(
            std::vector<std::string>{ZARNAUTHDEMO_PATH, "--cert", authority.ServerCertificateFile(), "--key",
                                     authority.ServerKeyFile()},
            output);
        // Eventually polls until the first line is complete, and the whole output is shown if it
        // never is.
        ASSERT_TRUE(Eventually([&] { return ReadWholeFile(output).find('\n') != std::string::npos; }))
            << ReadWholeFile(output);
        const std::string printed = ReadWholeFile(output);
        baseUrl = printed.substr(0, printed.find('\n'));
        // Only the scheme and address are checked; the port is taken as printed.
        ASSERT_EQ(baseUrl.rfind("https://127.0.0.1:", 0), 0u) << printed;
    }

    int LogIn(const std::string& account, const std::string& password)
    {
        EXPECT_TRUE(client->SendLogin(account, password));
        // expectedAnswers counts across calls, so the second LogIn waits until two answers in
        // total have come in.
        answers.WaitFor(++expectedAnswers);
        const int code = client->LoginResult();
        // The result is reset so the next call cannot read this one.
        client->ResetLoginResult();
        return code;
    }

    int SendOtp(const std::string& otp)
    {
        EXPECT_TRUE(client->SendOneTimePassword(Login().userId, Login().sessionToken, otp));
        answers.WaitFor(++expectedAnswers);
        const int code = client->OtpResult();
        client->ResetOtpResult();
        return code;
    }

    testsupport::ScopedEnvironment environment;
    testsupport::TestCertificateAuthority authority;
    testsupport::TemporaryDirectory directory;
    int starts = 0;
    std::string output;
    std::unique_ptr<ChildProcess> service;
    std::string baseUrl;
    AnswerWait answers;
    int expectedAnswers = 0;
    std::unique_ptr<AuthClient> client;
};

}  // namespace

TEST_F(AuthDemo, EveryDemoAccountAnswersTheLauncherAsDocumented)
{
    const struct {
        std::string account;
        std::string password;
        int code;
        std::string userId;
        bool otpRequired;
    } cases[] = {
        {"player", "zarn", 0, "10000001", false},
        {"otpplayer", "zarn", 0, "10000002", true},
        {"locked", "zarn", 5003, "", false},
        {"suspended", "zarn", 5006, "", false},
        {"unregistered", "zarn", 5010, "", false},
        {"player", "wrong", 5001, "", false},
        // The client escapes what the player types; the service reads it back.
        {"player", "za\"rn", 5001, "", false},
    };
    // The cases run in order against the same service and client, each login following the one
    // before.
    for (const auto& c : cases) {
        EXPECT_EQ(LogIn(c.account, c.password), c.code) << c.account << " / " << c.password;
        EXPECT_EQ(Login().userId, c.userId) << c.account;
        EXPECT_EQ(Login().otpRequired, c.otpRequired) << c.account;
        EXPECT_EQ(Login().sessionToken.empty(), c.code != 0) << c.account;
    }
}

TEST_F(AuthDemo, OneTimePasswordCompletesTheLoginOfTheOtpAccount)
{
    ASSERT_EQ(LogIn("otpplayer", "zarn"), 0);
    // The test expects a wrong code to get 5001 and leave the pending login in place, so the right
    // code afterwards still completes it.
    EXPECT_EQ(SendOtp("654321"), 5001);
    EXPECT_FALSE(client->OtpAccepted());
    EXPECT_EQ(SendOtp("123456"), 0);
    EXPECT_TRUE(client->OtpAccepted());
}

TEST_F(AuthDemo, EndsCleanlyOnTheStopSignals)
{
    // Each stop signal is expected to end the service with exit code 0. The service is restarted
    // in between so that SIGINT reaches a fresh process.
    EXPECT_EQ(service->Stop(SIGTERM), 0) << ReadWholeFile(output);
    StartService();
    EXPECT_EQ(service->Stop(SIGINT), 0) << ReadWholeFile(output);
}
