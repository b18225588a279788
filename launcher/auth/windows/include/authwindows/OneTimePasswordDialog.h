#pragma once

#include <string>

#include <QLineEdit>
#include <QTimer>

#include "auth/AuthAnswerSink.h"
#include "auth/AuthClient.h"
#include "auth/LoginSession.h"
#include "toolkit/ConnectingWait.h"
#include "authwindows/NoticeView.h"
#include "otplogic/OtpDialogLogic.h"
#include "otplogic/OtpDialogView.h"
#include "toolkit/SkinButton.h"
#include "toolkit/SkinnedDialog.h"

// The one-time-password dialog, run modally by a login window when the
// service asks for a second factor. Shows the notice ".\otp_notice.rtf",
// takes the password, and ends with 1 once the service accepted it, with 0
// when the player goes back. The service's answer reaches the window thread
// as a queued call.
class OneTimePasswordDialog : public SkinnedDialog, private OtpDialogView, private AuthAnswerSink {
    Q_OBJECT

public:
    static constexpr int kTemplate = 325;

    // `session`: the login that asked for the password (copied);
    // `authBaseUrl`: the base the login itself went to.
    explicit OneTimePasswordDialog(const LoginSession& session,
                                   const std::string& authBaseUrl = AuthClient::DefaultBaseUrl(),
                                   QWidget* parent = nullptr);
    ~OneTimePasswordDialog() override;

protected:
    void OnInitDialog() override;
    // Enter anywhere sends; it never reaches a control.
    void keyPressEvent(QKeyEvent* event) override;
    // Escape and the system's close do nothing; back and × end the dialog.
    void reject() override {}

private:
    void SetControlsEnabled(bool enabled) override;
    void OpenConnecting() override;
    void CloseConnecting() override;
    void CloseDialog(int result) override;
    void PostAuthAnswer() override;

    void Send();

    NoticeView notice_;
    QLineEdit password_;
    SkinButton send_;
    SkinButton back_;
    SkinButton close_;
    QTimer timer_;
    ConnectingWait connecting_;
    // Declared last: destroyed first, so no answer reaches a window half gone.
    AuthClient client_;
    OtpDialogLogic logic_;
};
