#pragma once

#include "uilogic/MainControl.h"

// What the login form's logic asks of the main window.
class LoginFormWindows {
public:
    virtual ~LoginFormWindows() = default;

    // The connecting window, modal until it has been told that the answer arrived.
    virtual void RunConnectingDialog() = 0;
    virtual void ConnectingAnswerArrived() = 0;
    // The one-time-password window, modal; true when the service accepted the password.
    virtual bool RunOtpDialog() = 0;
    // The OpenID choice, modal: 1 LINE, 2 Twitter, 0 back.
    virtual int RunOpenIdSelect() = 0;
    virtual void FocusPassword() = 0;
    // Queues a click on `control`, handled after the current event.
    virtual void PostClick(MainControl control) = 0;
};
