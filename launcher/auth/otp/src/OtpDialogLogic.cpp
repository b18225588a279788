/*
 * Drives the dialog through waiting_ and closing_. Send truncates the password, starts the
 * request, disables the controls and opens the modal connecting window. OnAnswer closes that
 * window, then either marks the dialog for closing or shows the error and re-enables input.
 * OnTimer closes a marked dialog.
 */
#include "otplogic/OtpDialogLogic.h"

#include "auth/AuthError.h"
#include "otplogic/RtfReader.h"
#include "WebAddress.h"
#include "platform/Desktop.h"

namespace {

// The first `count` characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count)
{
    size_t end = 0;
    // Counts lead bytes and stops at the one that would start character count + 1. So "1234567"
    // with 6 gives "123456", and multi-byte characters stay whole.
    for (size_t characters = 0; end < text.size(); ++end) {
        const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        if (starts && characters++ == count)
            break;
    }
    return text.substr(0, end);
}

}  // namespace

OtpDialogLogic::OtpDialogLogic(OtpDialogView& view, AuthClient& client, const LoginSession& session)
    : view_(view), client_(client), session_(session)
{
}

NoticeText OtpDialogLogic::LoadNotice()
{
    return RtfReader::ReadFile(kNoticeFile);
}

void OtpDialogLogic::Send(const std::string& password)
{
    if (waiting_ || closing_)
        return;
    const std::string otp = FirstCharacters(password, kMaxPasswordCharacters);
    if (!client_.SendOneTimePassword(session_.userId, session_.sessionToken, otp)) {
        // Nothing went out: the request cannot be made, as when it fails on its way.
        ShowAuthError(true, AuthClient::kTransportBase);
        return;
    }
    // OnAnswer ignores answers while waiting_ is false, so waiting_ must be set before the modal
    // window opens.
    waiting_ = true;
    view_.SetControlsEnabled(false);
    view_.OpenConnecting();
}

void OtpDialogLogic::Back()
{
    view_.CloseDialog(0);
}

void OtpDialogLogic::OnAnswer()
{
    if (!waiting_)
        return;
    waiting_ = false;
    view_.CloseConnecting();
    if (client_.OtpResult() == 0) {
        // Closing waits for the next OnTimer, and closing_ also blocks further Send calls.
        closing_ = true;
        return;
    }
    ShowAuthError(true, client_.OtpResult());
    view_.SetControlsEnabled(true);
    client_.ResetOtpResult();
}

void OtpDialogLogic::OnTimer()
{
    if (!closing_)
        return;
    closing_ = false;
    view_.CloseDialog(client_.OtpAccepted() ? 1 : 0);
}

void OtpDialogLogic::OpenLink(const std::string& link)
{
    // The notice only makes web links; nothing else goes to the desktop.
    if (!IsWebAddress(link))
        return;
    platform::OpenWithDesktop(link);
}
