#pragma once

#include <map>
#include <string>

#include <QTimer>

#include "auth/AuthAnswerSink.h"
#include "mainwindow/MainDialogOpeners.h"
#include "toolkit/ConnectingWait.h"
#include "toolkit/SkinnedDialog.h"
#include "uilogic/LoginFormWindows.h"
#include "uilogic/MainDialogLogic.h"
#include "uilogic/MainDialogWindows.h"

class LauncherApp;
class LauncherWebView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;

// The launcher's main window (template 102): the login view with its form,
// the logged-in view with the launcher page and Start, and the status area
// of an update that runs inside the window. It shows what MainDialogLogic
// decides and forwards every input to it.
class MainWindow : public SkinnedDialog,
                         private MainDialogWindows,
                         private LoginFormWindows,
                         private AuthAnswerSink {
    Q_OBJECT

public:
    static constexpr int kTemplate = 102;
    static constexpr int kBackground = 433;
    static constexpr int kBackgroundRight = 434;
    static constexpr int kLoginBackground = 435;
    static constexpr int kLoginBackgroundRight = 436;
    static constexpr int kAccountFrame = 441;
    static constexpr int kPasswordFrame = 442;
    static constexpr int kFormFrame = 443;
    static constexpr int kTitleText = 101;
    static constexpr int kIcon = 128;

    MainWindow(const MainDialogParts& parts, MainDialogOpeners openers, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The main window of the launcher `app` started; returns once it has closed.
    static void Run(LauncherApp& app);

    MainDialogLogic& Logic() { return logic_; }
    // The control of template 102 with that identifier; the web view only
    // once the logged-in view has shown it.
    QWidget* Control(MainControl control) const;
    QLineEdit* AccountField() const { return account_; }
    QLineEdit* PasswordField() const { return password_; }
    LauncherWebView* WebView() const { return web_; }

protected:
    void OnInitDialog() override;
    void PaintContent(QPainter& painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape closes, as the close buttons do.
    void reject() override { logic_.Close(); }

private:
    void CreateControls(bool overseas);
    void CreateLoginFields();
    void ConnectButtons();
    void ApplyControl(MainControl control);
    void FillLoginForm(const LoginForm& form);
    LoginFields Fields() const;
    void PaintLoginForm(QPainter& painter) const;
    void PaintStatus(QPainter& painter) const;

    // MainDialogWindows
    UpdateResult RunUpdateWindow(bool fullCheck) override;
    ListResult RunListWindow(const std::string& listName) override;
    void ShowCancelAck() override;
    void RunSettingsDialog() override;
    void BringToFront() override;
    void ShowLauncherPage(const std::string& url) override;
    void FocusAccount() override;
    void RepaintWindow() override;
    void RepaintStatus() override;
    void RedrawButtons() override;
    void SetWaitCursor(bool wait) override;
    void StartPollTimer() override;
    void StopPollTimer() override;
    void StartUpdateTimer() override;
    void StopUpdateTimer() override;
    void WaitForEvents() override;
    void WakeEventWait() override;
    void CloseDialog() override;

    // LoginFormWindows
    void RunConnectingDialog() override;
    void ConnectingAnswerArrived() override;
    bool RunOtpDialog() override;
    int RunOpenIdSelect() override;
    void FocusPassword() override;
    void PostClick(MainControl control) override;

    // AuthAnswerSink, on the HTTP thread.
    void PostAuthAnswer() override;

    MainDialogOpeners openers_;
    std::map<MainControl, QWidget*> controls_;
    QLineEdit* account_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* saveAccount_ = nullptr;
    QCheckBox* savePassword_ = nullptr;
    QComboBox* serverList_ = nullptr;
    QProgressBar* progress_ = nullptr;
    LauncherWebView* web_ = nullptr;
    ConnectingWait connecting_;
    QTimer pollTimer_;
    QTimer updateTimer_;
    bool waitCursor_ = false;
    // Last: it reaches the window through the interfaces above.
    MainDialogLogic logic_;
};
