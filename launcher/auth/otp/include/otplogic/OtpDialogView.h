#pragma once

// The one-time-password window as its logic sees it.
class OtpDialogView {
public:
    virtual ~OtpDialogView() = default;

    // The close and back buttons, the notice, the password field and the
    // send button, all together.
    virtual void SetControlsEnabled(bool enabled) = 0;
    // The modal connecting window: opening it returns once it has closed.
    virtual void OpenConnecting() = 0;
    virtual void CloseConnecting() = 0;
    // 1 when the service accepted the password, 0 otherwise.
    virtual void CloseDialog(int result) = 0;
};
