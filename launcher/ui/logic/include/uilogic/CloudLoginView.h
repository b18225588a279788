#pragma once

#include <string>

// What the cloud login's logic asks of its window.
class CloudLoginView {
public:
    virtual ~CloudLoginView() = default;

    // Account, password, both save boxes, OK, back, ORMA ID and the hidden
    // close button.
    virtual void SetControlsEnabled(bool enabled) = 0;
    // The connecting window, modal until it has been told that the answer
    // arrived.
    virtual void RunConnectingDialog() = 0;
    virtual void ConnectingAnswerArrived() = 0;
    // The one-time-password window for the login session, modal; true when
    // the service at `authBaseUrl` accepted the password.
    virtual bool RunOtpDialog(const std::string& authBaseUrl) = 0;
    virtual void FocusPassword() = 0;
    // Queues a click on OK, handled after the current event.
    virtual void PostOkClick() = 0;
    // Stops the timer and ends the dialog with 0.
    virtual void CloseDialog() = 0;
};
