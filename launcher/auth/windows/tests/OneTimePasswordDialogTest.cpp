/*
 * Tests the one-time-password window against a local HTTPS authentication service. It covers
 * accepted and refused codes, back and close, Enter from any control, and the notice file with its
 * links. The fixture sets the CA file variable to a test authority and clears the proxies. It also
 * runs in a temporary launcher folder and fills a session whose requests Body reproduces.
 * ModalDriver handlers act inside the modal loop that exec starts, and RecordingUi collects every
 * message shown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>

#include "auth/LoginSession.h"
#include "authwindows/NoticeView.h"
#include "authwindows/OneTimePasswordDialog.h"
#include "gui/ModalDriver.h"
#include "support/AuthService.h"
#include "support/ScopedCurrentDirectory.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/TestCertificateAuthority.h"
#include "testui/RecordingUi.h"
#include "webtest/OpenerStandIn.h"

using testsupport::AuthService;

namespace {

// The expected refusal text is compared exactly with the message shown.
const std::string kWrongPassword =
    "ワンタイムパスワードが間違っています。\nパスワードをご確認の上、再度お試しください。(B5001)";

QLineEdit* PasswordField(QWidget* dialog)
{
    return dialog->findChild<QLineEdit*>("1034");
}

QAbstractButton* Button(QWidget* dialog, const char* id)
{
    return dialog->findChild<QAbstractButton*>(id);
}

// The player types the password and presses the send button.
void TypeAndSend(QWidget* dialog, const QString& password)
{
    PasswordField(dialog)->setText(password);
    Button(dialog, "1030")->click();
}

class OneTimePasswordDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment.Set("ZARN_CA_FILE", authority.CaFile());
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.Unset(proxy);
        session.userId = "u-9";
        session.sessionToken = "tok-9";
        session.otpRequired = true;
    }

    std::vector<std::string> SentPasswords() const
    {
        std::vector<std::string> bodies;
        for (const auto& request : service.Requests())
            bodies.push_back(request.body);
        return bodies;
    }

    static std::string Body(const std::string& otp)
    {
        return R"({"userId":"u-9","token":"tok-9","otp":")" + otp + "\"}";
    }

    testsupport::TestCertificateAuthority authority;
    testsupport::ScopedEnvironment environment;
    AuthService service{authority.ServerCertificateFile(), authority.ServerKeyFile()};
    testsupport::TemporaryDirectory launcherDirectory;
    // The notice test writes otp_notice.rtf into this folder, which is the current directory while
    // the dialog loads its notice.
    testsupport::ScopedCurrentDirectory here{launcherDirectory.Path()};
    testui::RecordingUi ui;
    LoginSession session;
};

TEST_F(OneTimePasswordDialogTest, AcceptedPasswordEndsWithOne)
{
    service.SetOtpAnswer("u-9", {200, R"({"result":0})"});
    OneTimePasswordDialog dialog(session, service.BaseUrl());
    guitest::ModalDriver driver;
    driver.Then([](QWidget* modal) { TypeAndSend(modal, "123456"); });

    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(SentPasswords(), std::vector<std::string>{Body("123456")});
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OneTimePasswordDialogTest, RefusedPasswordShowsTheReasonAndTheDialogStays)
{
    service.SetOtpAnswer("u-9", {200, R"({"result":5001})"});
    OneTimePasswordDialog dialog(session, service.BaseUrl());
    guitest::ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        TypeAndSend(modal, "000000");
        // Back from the connecting window, the answer handled.
        EXPECT_TRUE(modal->isVisible());
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.kinds[0], testui::RecordingUi::Kind::Warning);
        EXPECT_EQ(ui.messages[0].text, kWrongPassword);
        EXPECT_TRUE(PasswordField(modal)->isEnabled());
        EXPECT_TRUE(Button(modal, "1030")->isEnabled());

        // A second attempt is let in.
        service.SetOtpAnswer("u-9", {200, R"({"result":0})"});
        TypeAndSend(modal, "111111");
    });

    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(SentPasswords(), (std::vector<std::string>{Body("000000"), Body("111111")}));
}

TEST_F(OneTimePasswordDialogTest, BackAndCloseEndWithZero)
{
    service.SetOtpAnswer("u-9", {200, R"({"result":5001})"});
    for (const char* id : {"1032", "1031"}) {
        OneTimePasswordDialog dialog(session, service.BaseUrl());
        guitest::ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            TypeAndSend(modal, "000000");
            QTest::keyClick(modal, Qt::Key_Escape);  // does nothing
            EXPECT_TRUE(modal->isVisible()) << id;
            Button(modal, id)->click();
        });
        EXPECT_EQ(dialog.exec(), 0) << id;
    }
    // One refusal message per dialog, so two in all.
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(OneTimePasswordDialogTest, EnterSendsFromAnywhereEvenEmpty)
{
    service.SetOtpAnswer("u-9", {200, R"({"result":5001})"});
    OneTimePasswordDialog dialog(session, service.BaseUrl());
    dialog.show();
    QLineEdit* password = PasswordField(&dialog);

    const struct {
        QWidget* focus;
        QString typed;
        Qt::Key key;
    } cases[] = {
        {password, "", Qt::Key_Return},
        {password, "42", Qt::Key_Enter},
        {Button(&dialog, "1032"), "7", Qt::Key_Return},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        password->setText(c.typed);
        // Returns once the connecting window has closed on the answer.
        QTest::keyClick(c.focus, c.key);
        expected.push_back(Body(c.typed.toStdString()));
    }
    EXPECT_EQ(SentPasswords(), expected);
    EXPECT_EQ(ui.messages.size(), std::size(cases));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(OneTimePasswordDialogTest, NoticeComesFromTheFileAndItsLinksOpenInTheBrowser)
{
    // "お知らせ" in Shift-JIS, a paragraph, then an address.
    launcherDirectory.WriteFile("otp_notice.rtf",
                                R"({\rtf1\ansi\ansicpg932 \'82\'a8\'92\'6d\'82\'e7\'82\'b9\par )"
                                R"(See https://players.example/otp/ now.})");
    const webtest::OpenerStandIn opener;
    OneTimePasswordDialog dialog(session, service.BaseUrl());
    dialog.show();
    NoticeView* notice = dialog.findChild<NoticeView*>("1114");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->toPlainText(), "お知らせ\nSee https://players.example/otp/ now.");

    const auto clickAt = [&](int position) {
        QTextCursor cursor(notice->document());
        cursor.setPosition(position);
        // The click lands two pixels right of the centre of the cursor rectangle at that position.
        const QPoint point = notice->cursorRect(cursor).center() + QPoint(2, 0);
        QTest::mouseClick(notice->viewport(), Qt::LeftButton, {}, point);
    };
    const int link = static_cast<int>(notice->toPlainText().indexOf("https://"));
    clickAt(link - 3);   // "See": plain text
    clickAt(link + 5);   // inside the address
    // Waits for one opening; the earlier click on plain text must not have added another.
    const auto opened = opener.AwaitOpened(1);
    EXPECT_EQ(opened, std::vector<std::string>{"https://players.example/otp/"});
    EXPECT_FALSE(notice->hasFocus());
}

}  // namespace
