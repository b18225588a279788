#pragma once

#include <cstddef>
#include <string>

#include "auth/AuthClient.h"
#include "auth/LoginSession.h"
#include "otplogic/NoticeText.h"
#include "otplogic/OtpDialogView.h"

// What the one-time-password dialog does: sends the typed password with the
// login's user ID and token, keeps the player in the dialog with the reason
// when the service refuses it, and ends with 1 once the service accepted it
// (on the next timer tick, after the connecting window has gone).
class OtpDialogLogic {
public:
    static constexpr size_t kMaxPasswordCharacters = 6;
    // In the current directory: the launcher's own when it is started there.
    static constexpr const char* kNoticeFile = "./otp_notice.rtf";
    static constexpr int kTimerMs = 100;

    // `session` is copied: the dialog works on the login as it was when it opened.
    OtpDialogLogic(OtpDialogView& view, AuthClient& client, const LoginSession& session);

    static NoticeText LoadNotice();

    // The send button or Enter anywhere in the dialog; the password as typed
    // (an empty one is sent too). Nothing while an answer is awaited.
    void Send(const std::string& password);
    // The back and close buttons.
    void Back();
    // The client's answer, delivered on the window thread.
    void OnAnswer();
    void OnTimer();
    // A link of the notice, clicked.
    void OpenLink(const std::string& link);

private:
    OtpDialogView& view_;
    AuthClient& client_;
    const LoginSession session_;
    bool waiting_ = false;
    bool closing_ = false;
};
