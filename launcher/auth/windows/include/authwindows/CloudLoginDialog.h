#pragma once

#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "auth/AuthAnswerSink.h"
#include "toolkit/ConnectingWait.h"
#include "toolkit/SkinButton.h"
#include "toolkit/SkinnedDialog.h"
#include "uilogic/CloudLoginLogic.h"
#include "uilogic/CloudLoginView.h"

// The login for cloud play, run modally over the update window: ORMA ID and
// password, or LINE and Twitter, then the cloud client's start. It ends by
// itself once the cloud client runs, or with the back button; its result is
// not used. The service's answer reaches the window thread as a queued call.
class CloudLoginDialog : public SkinnedDialog, private CloudLoginView, private AuthAnswerSink {
    Q_OBJECT

public:
    static constexpr int kTemplate = 321;
    static constexpr int kBackground = 328;

    explicit CloudLoginDialog(const CloudLoginParts& parts, QWidget* parent = nullptr);
    ~CloudLoginDialog() override;

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The dialog's own OK and cancel do nothing: neither Enter nor Escape ends
    // it.
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override {}

private:
    void CreateFields();
    void CreateButtons();
    void FillFields(const LoginForm& form);
    LoginFields Fields() const;

    void SetControlsEnabled(bool enabled) override;
    void RunConnectingDialog() override;
    void ConnectingAnswerArrived() override;
    bool RunOtpDialog(const std::string& authBaseUrl) override;
    void FocusPassword() override;
    void PostOkClick() override;
    void CloseDialog() override;
    void PostAuthAnswer() override;

    QComboBox serverList_;
    QLineEdit account_;
    QCheckBox saveAccount_;
    QLineEdit password_;
    QCheckBox savePassword_;
    SkinButton ok_;
    SkinButton back_;
    SkinButton register_;
    QPushButton close_;
    QLabel debugNote_;
    SkinButton line_;
    SkinButton twitter_;
    QTimer timer_;
    ConnectingWait connecting_;
    // Declared last: destroyed first, so no answer reaches a window half gone.
    CloudLoginLogic logic_;
};
