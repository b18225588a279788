#pragma once

#include "toolkit/WarningDialog.h"

// The base of the two cancellation messages: a one-button warning whose text
// sits 16 pixels lower, that Enter and Escape leave alone, and whose button
// 1094 and × both run Confirm.
class CancelNoticeDialog : public WarningDialog {
    Q_OBJECT

public:
    static constexpr int kCancellingText = 571;
    static constexpr int kCancelledText = 572;

protected:
    CancelNoticeDialog(int textNumber, QWidget* parent);

    void ShowText(int textNumber);
    virtual void Confirm() = 0;

    void OnCancel() final { Confirm(); }
    void keyPressEvent(QKeyEvent* event) override;
};
