/*
 * Tests OtpDialogLogic against a local HTTPS AuthService, trusted through a test certificate
 * authority, with the proxy variables unset so requests go straight to it. RecordingView stands in
 * for the window: it logs each call as a string and counts the answers arriving from the HTTP
 * thread. Each test then calls OnAnswer on its own thread, and OnTimer where the dialog acts on
 * the result. The cases cover acceptance, refusals with their B codes, Back, truncation of the
 * password, one request at a time, connection failures and a request too large to make.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "auth/LoginSession.h"
#include "otplogic/OtpDialogLogic.h"
#include "platform/HttpErrors.h"
#include "support/AuthService.h"
#include "support/FreePort.h"
#include "support/ScopedEnvironment.h"
#include "support/TestCertificateAuthority.h"
#include "testui/RecordingUi.h"

using testsupport::AuthService;
using testui::RecordingUi;

namespace {

// The window: records what the logic asked of it. Answers from the HTTP
// thread are only counted; the test delivers them on its own thread, as the
// window's queued call would.
class RecordingView final : public OtpDialogView, public AuthAnswerSink {
public:
    void SetControlsEnabled(bool enabled) override { events.push_back(enabled ? "enable" : "disable"); }
    void OpenConnecting() override { events.push_back("connecting"); }
    void CloseConnecting() override { events.push_back("connected"); }
    void CloseDialog(int result) override { events.push_back("end " + std::to_string(result)); }

    // Runs on the HTTP thread, so the count is changed under the lock and waiters are woken from
    // there.
    void PostAuthAnswer() override
    {
        std::lock_guard guard(lock_);
        ++answers_;
        changed_.notify_all();
    }

    bool WaitForAnswers(int count)
    {
        std::unique_lock guard(lock_);
        // Gives false after 60 seconds without enough answers, which fails the caller's ASSERT
        // instead of hanging the test.
        return changed_.wait_for(guard, std::chrono::seconds(60), [&] { return answers_ >= count; });
    }

    std::vector<std::string> events;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int answers_ = 0;
};

// The general OTP failure text; the tests append "(B", the code and ")" to it.
const std::string kOtpGeneral =
    "ワンタイムパスワード認証時にエラーが発生しました。\n時間をおいて再度お試し頂くか、\n"
    "お問い合わせフォームより障害状況の\nご報告をお願いいたします。";

class OtpDialogLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        session.userId = "u-7";
        session.sessionToken = "tok-7";
        session.otpRequired = true;
        MakeDialog(service.BaseUrl());
    }

    void MakeDialog(const std::string& baseUrl)
    {
        // The old logic is destroyed before the client it refers to is replaced.
        logic.reset();
        client = std::make_unique<AuthClient>(view, baseUrl);
        logic = std::make_unique<OtpDialogLogic>(view, *client, session);
    }

    // Sends and hands the one answer that follows to the logic.
    void SendAndAnswer(const std::string& password)
    {
        logic->Send(password);
        // The count runs across the whole test, so each call waits for one more answer than the
        // last.
        ASSERT_TRUE(view.WaitForAnswers(++answers));
        logic->OnAnswer();
    }

    testsupport::TestCertificateAuthority authority;
    testsupport::ScopedEnvironment environment;
    AuthService service{authority.ServerCertificateFile(), authority.ServerKeyFile()};
    RecordingView view;
    RecordingUi ui;
    LoginSession session;
    std::unique_ptr<AuthClient> client;
    std::unique_ptr<OtpDialogLogic> logic;
    int answers = 0;
};

TEST_F(OtpDialogLogicTest, AcceptedPasswordEndsWithOneOnTheNextTick)
{
    service.SetOtpAnswer("u-7", {200, R"({"result":0})"});
    // Changed after the logic was made, yet the request body checked below still carries "u-7", so
    // the logic keeps the user id it had when it was constructed.
    session.userId = "changed after the dialog opened";

    SendAndAnswer("123456");
    EXPECT_EQ(view.events, (std::vector<std::string>{"disable", "connecting", "connected"}));
    EXPECT_TRUE(ui.messages.empty());

    // This Send makes no second request: only one request is recorded below.
    logic->Send("999999");  // between the answer and the tick
    logic->OnTimer();
    EXPECT_EQ(view.events.back(), "end 1");
    logic->OnTimer();
    // Four events: disable, connecting, connected and "end 1"; the second OnTimer adds nothing.
    EXPECT_EQ(view.events.size(), 4u) << "the dialog ends once";

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/auth/v1/otpAuth");
    EXPECT_EQ(requests[0].body, R"({"userId":"u-7","token":"tok-7","otp":"123456"})");
}

TEST_F(OtpDialogLogicTest, RefusalsShowTheReasonWithBAndKeepTheDialogOpen)
{
    // A service result is shown as it is, so -1 appears as "-001". An answer that is not JSON
    // gives 9000, and an HTTP 503 gives 8503. Each case must also leave the client's result
    // cleared.
    const struct {
        AuthService::Answer answer;
        std::string text;
    } cases[] = {
        {{200, R"({"result":5001})"},
         "ワンタイムパスワードが間違っています。\nパスワードをご確認の上、再度お試しください。(B5001)"},
        {{200, R"({"result":-1})"}, kOtpGeneral + "(B-001)"},
        {{200, "<html>busy</html>", "text/html"}, kOtpGeneral + "(B9000)"},
        {{503, R"({"result":0})"}, kOtpGeneral + "(B8503)"},
    };
    for (const auto& c : cases) {
        service.SetOtpAnswer("u-7", c.answer);
        view.events.clear();
        ui.Clear();

        SendAndAnswer("000000");
        logic->OnTimer();
        EXPECT_EQ(view.events, (std::vector<std::string>{"disable", "connecting", "connected", "enable"})) << c.text;
        ASSERT_EQ(ui.messages.size(), 1u) << c.text;
        EXPECT_EQ(ui.kinds[0], RecordingUi::Kind::Warning);
        EXPECT_EQ(ui.messages[0].text, c.text);
        EXPECT_EQ(client->OtpResult(), AuthClient::kNoResult) << "ready for the next attempt";
    }

    // The player tries again and is let in.
    service.SetOtpAnswer("u-7", {200, R"({"result":0})"});
    SendAndAnswer("111111");
    logic->OnTimer();
    EXPECT_EQ(view.events.back(), "end 1");
}

TEST_F(OtpDialogLogicTest, BackAfterARefusalEndsWithZero)
{
    service.SetOtpAnswer("u-7", {200, R"({"result":5001})"});
    SendAndAnswer("000000");
    logic->Back();
    EXPECT_EQ(view.events.back(), "end 0");
}

TEST_F(OtpDialogLogicTest, PasswordIsSentAsTypedUpToSixCharacters)
{
    service.SetOtpAnswer("u-7", {200, R"({"result":5001})"});
    // The sent bodies keep the first six characters, counted as UTF-8 sequences rather than bytes,
    // so the Japanese password is cut after six characters, not six bytes.
    for (const char* typed : {"", "12", "1234567", "ワンタイムパスワード"})
        SendAndAnswer(typed);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 4u);
    const char* sent[] = {"", "12", "123456", "ワンタイムパ"};
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].body, std::string(R"({"userId":"u-7","token":"tok-7","otp":")") + sent[i] + "\"}");
}

TEST_F(OtpDialogLogicTest, OneRequestAtATime)
{
    service.SetOtpAnswer("u-7", {200, R"({"result":5001})"});
    logic->Send("1");
    logic->Send("2");
    // The second Send, made while the first request is in flight, starts nothing, so only one
    // answer is awaited.
    ASSERT_TRUE(view.WaitForAnswers(1));
    logic->OnAnswer();
    logic->OnAnswer();  // a second delivery finds nothing to do
    EXPECT_EQ(service.Requests().size(), 1u);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(OtpDialogLogicTest, TransportFailuresAreShownWithTheirCode)
{
    // Nothing listens on a free port, so the connection fails and the code is the transport base
    // plus the cannot-connect error.
    MakeDialog("https://127.0.0.1:" + std::to_string(testsupport::FreePort()) + "/auth/v1/");
    SendAndAnswer("123456");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              kOtpGeneral + "(B" + std::to_string(AuthClient::kTransportBase + platform::http::kErrorCannotConnect) +
                  ")");
    EXPECT_EQ(view.events.back(), "enable");
}

TEST_F(OtpDialogLogicTest, RequestThatCannotBeMadeLeavesTheDialogAsItWas)
{
    // A token longer than any request body can carry.
    session.sessionToken = std::string(1000, 't');
    MakeDialog(service.BaseUrl());
    // The body exceeds the transport's limit, so Send reports the failure at once: the view
    // records nothing and the warning carries 8000.
    logic->Send("123456");
    EXPECT_TRUE(view.events.empty()) << "no connecting window, controls untouched";
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kOtpGeneral + "(B8000)");
    EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
