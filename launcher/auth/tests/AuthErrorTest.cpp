/*
 * Tests ShowAuthError through a recording UI. Each code must show its text with the "A" or "B"
 * mark, and unknown codes the general texts. Code 5010 must ask its question; a yes answer must
 * open the registration page through a fake opener placed first in PATH, and a no answer must open
 * nothing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "auth/AuthError.h"
#include "host/Deployment.h"
#include "platform/Desktop.h"
#include "platform/Environment.h"
#include "testui/RecordingUi.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

using testui::RecordingUi;

namespace {

const std::string kLoginFailed =
    "ORMA IDの認証に失敗しました。\nORMA IDまたはパスワードをご確認の上、\n再度入力して接続しなおしてください。";
const std::string kLoginGeneral =
    "ログイン処理に問題が発生しました。\n時間をおいて再度お試し頂くか、\nお問い合わせフォームより障害状況の\n"
    "ご報告をお願いいたします。";
const std::string kOtpGeneral =
    "ワンタイムパスワード認証時にエラーが発生しました。\n時間をおいて再度お試し頂くか、\n"
    "お問い合わせフォームより障害状況の\nご報告をお願いいたします。";

struct Case {
    bool isOtp;
    int code;
    std::string text;
};

TEST(ShowAuthError, ShowsTheCodesMessageWithItsMark)
{
    // The cases show the mark's padding (12 gives A0012, -1 gives A-001, 20029 keeps five digits).
    // They also show that the one-time-password table knows only 5001 and 5002, while login codes
    // go to its general text.
    const Case cases[] = {
        {false, 5001, kLoginFailed + "(A5001)"},
        {false, 5002, kLoginFailed + "(A5002)"},
        {false, 5005, kLoginFailed + "(A5005)"},
        {false, 5003,
         "パスワードエラーが規定回数を超えたため\nこのORMA IDは一時的に使用不可となっております。\n"
         "ORMA IDまたはパスワードをご確認の上、\nしばらく時間をおいて接続しなおしてください。(A5003)"},
        {false, 5006,
         "お客様のアカウントに対して不審な接続が確認されており、\n"
         "調査のため一時的にご利用を停止させていただいております。\nご迷惑をおかけいたしますが\n"
         "ご理解とご協力のほどよろしくお願いいたします。(A5006)"},
        {false, 5009, "システム障害により切断されました。しばらくお待ちください。(A5009)"},
        {false, 5016,
         "ログイン処理に問題が発生しました。\n時間をおいて再度お試し頂くか、記号を入力していないかご確認ください。\n"
         "それでも解決しない場合はお問い合わせフォームより\n障害状況のご報告をお願いいたします。(A5016)"},
        {false, 5123, kLoginGeneral + "(A5123)"},
        {false, 8500, kLoginGeneral + "(A8500)"},
        {false, 9000, kLoginGeneral + "(A9000)"},
        {false, 9001, kLoginGeneral + "(A9001)"},
        {false, 20029, kLoginGeneral + "(A20029)"},
        {false, 12, kLoginGeneral + "(A0012)"},
        {false, -1, kLoginGeneral + "(A-001)"},
        {true, 5001, "ワンタイムパスワードが間違っています。\nパスワードをご確認の上、再度お試しください。(B5001)"},
        {true, 5002,
         "ワンタイムパスワードエラーが規定回数を超えたため\nこのアカウントはロックされています。\n"
         "お問い合わせ先などについては\nプレイヤーズサイトにてご確認下さい。(B5002)"},
        {true, 5003, kOtpGeneral + "(B5003)"},
        {true, 5016, kOtpGeneral + "(B5016)"},
        {true, 9000, kOtpGeneral + "(B9000)"},
        {true, 8404, kOtpGeneral + "(B8404)"},
    };
    for (const Case& c : cases) {
        // A fresh recorder per case, so exactly one message is expected from each call.
        RecordingUi ui;
        ShowAuthError(c.isOtp, c.code);
        const auto shown = ui.All();
        ASSERT_EQ(shown.size(), 1u) << c.code;
        EXPECT_EQ(shown[0].kind, RecordingUi::Kind::Warning) << c.code;
        EXPECT_EQ(shown[0].message.icon, MessageIcon::Warning) << c.code;
        EXPECT_EQ(shown[0].message.text, c.text) << (c.isOtp ? "B" : "A") << c.code;
    }
}

// A fake opener first in PATH writes each target it gets to a file.
class NotRegistered : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script appends its first argument and a newline to the record file; the single
        // quotes keep the path as one word.
        const std::string opener = bin.WriteFile("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
        // The script must be executable to be found through PATH.
        ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
        // The test directory comes first in PATH; when PATH is unset, /usr/bin:/bin follows it.
        environment.Set("PATH", bin.Path() + ":" + platform::EnvironmentValue("PATH").value_or("/usr/bin:/bin"));
        savedHost = CurrentDeployment().japanesePlayerSiteHost;
        // A fixed host makes the expected URL known. The deployment is global, so TearDown puts
        // the old host back.
        CurrentDeployment().japanesePlayerSiteHost = "players.example:8443";
    }

    void TearDown() override { CurrentDeployment().japanesePlayerSiteHost = savedHost; }

    // The targets the opener got, once it has written `count` of them (the
    // opener runs detached).
    std::string Opened(size_t count) const
    {
        // The deadline only keeps a missing opener from hanging the suite.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string text;
        do {
            text = testsupport::ReadWholeFile(opened);
            // Each target is one line, so the newline count is the number of targets opened so
            // far.
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        return text;
    }

    testsupport::TemporaryDirectory bin;
    const std::string opened = bin / "opened.txt";
    testsupport::ScopedEnvironment environment;
    std::string savedHost;
};

const std::string kQuestion =
    "【利用未登録エラー】\nこのIDは利用登録がまだされていません。\n利用登録を行いますか？\n"
    "※「はい」を押すと、ブラウザーが起動します。(A5010)";

TEST_F(NotRegistered, AsksForBothRequestsAndYesOpensTheRegistrationPage)
{
    // Both request kinds get the same question with the mark A5010, because 5010 is checked before
    // the table is chosen.
    for (const bool isOtp : {false, true}) {
        RecordingUi ui;
        ui.answerYes = true;
        ShowAuthError(isOtp, 5010);
        const auto shown = ui.All();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, RecordingUi::Kind::WarningQuestion);
        EXPECT_EQ(shown[0].message.text, kQuestion);
    }
    // Two identical lines, one for each "yes".
    EXPECT_EQ(Opened(2), "https://players.example:8443/ref/CL001/\nhttps://players.example:8443/ref/CL001/\n");
}

TEST_F(NotRegistered, NoOpensNothing)
{
    RecordingUi ui;
    ui.answerYes = false;
    ShowAuthError(false, 5010);
    ASSERT_EQ(ui.All().size(), 1u);
    EXPECT_EQ(ui.All()[0].kind, RecordingUi::Kind::WarningQuestion);
    // A page opened by the answer would have had its turn before this one.
    ASSERT_TRUE(platform::OpenWithDesktop("marker"));
    // The marker being the only line shows that the "no" answer opened no page.
    EXPECT_EQ(Opened(1), "marker\n");
}

}  // namespace
