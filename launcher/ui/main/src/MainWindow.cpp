/*
 * Qt front end for the launcher's main dialog. It builds the skinned buttons, login fields and
 * status widgets from the layout table. It forwards clicks, Enter presses and timer ticks to the
 * MainDialogLogic member, and it implements the window-side calls that the logic makes back. The
 * logic decides whether each control is visible and enabled; the window applies that state to
 * every control at construction, then again through an observer for each control the logic
 * reports. Two QTimers drive the logic, and modal sub-windows open through the injected openers,
 * where an empty opener yields a default answer.
 */
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "MainDialogLayout.h"
#include "app/LauncherApp.h"
#include "auth/AuthBaseUrl.h"
#include "host/TextTable.h"
#include "platform/SystemCheck.h"
#include "settings/SecretServiceCredentialStore.h"
#include "toolkit/SkinButton.h"
#include "toolkit/SkinBitmap.h"
#include "toolkit/WindowPlacement.h"
#include "webview/LauncherWebView.h"

namespace Layout = MainDialogLayout;

namespace {

// A control's id written as a decimal string becomes its object name, so findChild can locate any
// widget by its numeric id.
QString ObjectName(MainControl control)
{
    return QString::number(static_cast<int>(control));
}

// The logic takes std::string, so widget text is handed over as UTF-8.
std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

MainWindow::MainWindow(const MainDialogParts& parts, MainDialogOpeners openers, QWidget* parent)
    : SkinnedDialog(kTemplate, parent), openers_(std::move(openers)), logic_(parts, *this, *this, *this)
{
    setWindowTitle(QString::fromStdString(Texts().Text(kTitleText)));
    setWindowIcon(SkinIcon(kIcon));
    Skin().SetTwoPartBackground(kBackground, kBackgroundRight);
    Skin().SetDragBandHeight(height());
    // Controls must exist before buttons are connected and before the loop below walks controls_.
    CreateControls(parts.flags.overseas);
    ConnectButtons();

    // Children by name, so that one can tell from outside what is scheduled.
    pollTimer_.setParent(this);
    pollTimer_.setObjectName("pollTimer");
    updateTimer_.setParent(this);
    updateTimer_.setObjectName("updateTimer");
    pollTimer_.setInterval(MainDialogLogic::kPollPeriodMs);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { logic_.OnTimer(MainDialogLogic::kPollTimer); });
    updateTimer_.setInterval(MainDialogLogic::kUpdatePeriodMs);
    connect(&updateTimer_, &QTimer::timeout, this, [this] { logic_.OnTimer(MainDialogLogic::kUpdateTimer); });

    // Every created control receives the logic's current state once; after that, the observer
    // reapplies only the controls the logic reports.
    for (const auto& [control, widget] : controls_)
        ApplyControl(control);
    logic_.Controls().SetObserver([this](MainControl control) { ApplyControl(control); });
    // Initialize runs last, once every field exists, and the saved form it returns prefills them.
    FillLoginForm(logic_.Initialize());
}

// The logic goes first (it is the last member), stopping an update and
// detaching a login that still runs; the widgets go with the window.
MainWindow::~MainWindow() = default;

void MainWindow::Run(LauncherApp& app)
{
    // Read once for the process, as the processor will not change.
    static const bool hasAvx = platform::CpuHasAvx();
    // The store and the dialog share this stack frame, so the store lasts until exec has returned.
    SecretServiceCredentialStore credentials;
    MainWindow dialog({app.Flags(), app.Launcher(), app.OpenId(), credentials, hasAvx, SystemSeconds},
                      MainDialogOpeners::Standard());
    dialog.exec();
}

void MainWindow::CreateControls(bool overseas)
{
    for (const Layout::BitmapButton& layout : Layout::kBitmapButtons) {
        auto* button = new SkinButton(this);
        button->setObjectName(ObjectName(layout.id));
        button->setText(QString::fromUtf8(layout.text));
        button->SetBitmaps(layout.normal, layout.hover, layout.pressed, layout.focus, layout.disabled);
        button->resize(button->sizeHint());
        // Only Start moves in the overseas edition, from (22, 196) to (22, 220); every other
        // button keeps its table position.
        MoveTo(button, overseas && layout.id == MainControl::kStart ? Layout::kOverseasStart : layout.position);
        controls_[layout.id] = button;
    }
    for (const Layout::PlainButton& layout : Layout::kPlainButtons) {
        auto* button = new QPushButton(QString::fromUtf8(layout.text), this);
        button->setObjectName(ObjectName(layout.id));
        // Enter must never reach them through the dialog's default button.
        button->setAutoDefault(false);
        controls_[layout.id] = button;
    }
    CreateLoginFields();

    auto* version = new QLabel(QString::fromStdString(MainDialogLogic::VersionText()), this);
    version->setGeometry(Layout::kVersion);
    QFont versionFont(DialogFonts::Face());
    versionFont.setPixelSize(Layout::kVersionFontPixels);
    version->setFont(versionFont);
    version->setStyleSheet(QStringLiteral("color: %1;").arg(TextColor().name()));
    controls_[MainControl::kVersion] = version;
    // A second version label with fixed text and no geometry; whether it shows is left to the
    // logic like any other control.
    auto* versionHidden = new QLabel(QStringLiteral("Version 00.00.00"), this);
    controls_[MainControl::kVersionHidden] = versionHidden;

    progress_ = new QProgressBar(this);
    progress_->setGeometry(Layout::kProgress);
    // The bar works in percent; RepaintStatus feeds it the progress value of the update status.
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    controls_[MainControl::kProgress] = progress_;

    // This loop also names the fields, checkboxes and labels created without a name, so every
    // widget's object name is its control id.
    for (const auto& [control, widget] : controls_)
        widget->setObjectName(ObjectName(control));
}

void MainWindow::CreateLoginFields()
{
    QFont fieldFont(DialogFonts::Face());
    fieldFont.setPixelSize(Layout::kFieldFontPixels);
    fieldFont.setWeight(static_cast<QFont::Weight>(Layout::kFieldFontWeight));
    // Both login fields share the font, the 32-character limit, the frameless look and this window
    // as their event filter, which is how Enter reaches eventFilter.
    const auto field = [&](const QRect& rect, MainControl control) {
        auto* edit = new QLineEdit(this);
        edit->setGeometry(rect);
        edit->setFont(fieldFont);
        edit->setMaxLength(Layout::kFieldCharacters);
        edit->setFrame(false);
        edit->installEventFilter(this);
        controls_[control] = edit;
        return edit;
    };
    account_ = field(Layout::kAccount, MainControl::kAccount);
    password_ = field(Layout::kPassword, MainControl::kPassword);
    password_->setEchoMode(QLineEdit::Password);

    saveAccount_ = new QCheckBox(this);
    saveAccount_->setGeometry(Layout::kSaveAccount);
    controls_[MainControl::kSaveAccount] = saveAccount_;
    savePassword_ = new QCheckBox(QStringLiteral("パスワードを保存"), this);
    savePassword_->setGeometry(Layout::kSavePassword);
    controls_[MainControl::kSavePassword] = savePassword_;

    serverList_ = new QComboBox(this);
    // Names are converted as Latin-1 with an explicit length, so the views need no terminating
    // null.
    for (const std::string_view name : kDebugServerNames)
        serverList_->addItem(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
    // Only the position and width come from the layout; the height is the combo's own, because the
    // layout's 168 pixels cover the dropped-down list.
    serverList_->setGeometry(Layout::kServerList.x(), Layout::kServerList.y(), Layout::kServerList.width(),
                             serverList_->sizeHint().height());
    // Index -1 leaves no server selected until FillLoginForm sets the saved one.
    serverList_->setCurrentIndex(-1);
    controls_[MainControl::kServerList] = serverList_;

    auto* debugNote = new QLabel(QStringLiteral("LaodDebugSettings"), this);
    debugNote->setGeometry(Layout::kDebugSettings);
    debugNote->setStyleSheet(QStringLiteral("color: red;"));
    controls_[MainControl::kDebugSettings] = debugNote;
}

void MainWindow::ConnectButtons()
{
    // Every id passed here is created as a button in CreateControls; controls_.at throws for an id
    // that was never created.
    const auto on = [this](MainControl control, auto action) {
        connect(static_cast<QAbstractButton*>(controls_.at(control)), &QAbstractButton::clicked, this, action);
    };
    on(MainControl::kStart, [this] { logic_.Start(); });
    on(MainControl::kHiddenStart, [this] { logic_.HiddenStart(); });
    on(MainControl::kFileCheck, [this] { logic_.FileCheck(); });
    on(MainControl::kConfig, [this] { logic_.Config(); });
    // Three separate controls all end in the same Close call.
    for (const MainControl close : {MainControl::kClose, MainControl::kExit, MainControl::kCloseLoggedIn})
        on(close, [this] { logic_.Close(); });
    on(MainControl::kPlayCloud, [this] { logic_.PlayCloud(); });
    on(MainControl::kHelp, [this] { logic_.Help(); });
    on(MainControl::kPlayerSite, [this] { logic_.OpenPlayerSite(); });
    on(MainControl::kPlayerSiteLoggedIn, [this] { logic_.OpenPlayerSite(); });
    on(MainControl::kRegister, [this] { logic_.OpenRegistration(); });
    // The login buttons read the fields at click time through Fields, not when the form was
    // filled.
    on(MainControl::kLogin, [this] { logic_.Form().Login(Fields()); });
    on(MainControl::kLine, [this] { logic_.Form().LoginWithProvider(OpenIDManager::kLine, Fields()); });
    on(MainControl::kTwitter, [this] { logic_.Form().LoginWithProvider(OpenIDManager::kTwitter, Fields()); });
    on(MainControl::kOpenIdSelect, [this] { logic_.Form().OpenIdSelect(); });
    on(MainControl::kOpenIdStart, [this] { logic_.Form().OpenIdStart(); });
}

QWidget* MainWindow::Control(MainControl control) const
{
    // The web view is created on first use and is never put in controls_, so it is looked up on
    // its own; an id with no widget yields null.
    if (control == MainControl::kWeb)
        return web_;
    const auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : it->second;
}

void MainWindow::ApplyControl(MainControl control)
{
    QWidget* widget = Control(control);
    if (!widget)
        return;
    // Both states are always read fresh from the logic, never carried over from the widget.
    widget->setVisible(logic_.Controls().Visible(control));
    widget->setEnabled(logic_.Controls().Enabled(control));
}

void MainWindow::FillLoginForm(const LoginForm& form)
{
    account_->setText(QString::fromStdString(form.account));
    saveAccount_->setChecked(form.saveAccount);
    // The password and its checkbox are restored only when saving passwords is switched on;
    // otherwise they keep their initial empty and unchecked state.
    if (logic_.Form().Switches().enableSavePassword) {
        password_->setText(QString::fromStdString(form.password));
        savePassword_->setChecked(form.savePassword);
    }
    if (logic_.Form().Switches().enableServerList)
        serverList_->setCurrentIndex(form.serverIndex);
}

LoginFields MainWindow::Fields() const
{
    // Gathered in the order LoginFields expects: account, password, both save flags, then the
    // server index, which is -1 when nothing is selected.
    return {Utf8(account_->text()), Utf8(password_->text()), saveAccount_->isChecked(), savePassword_->isChecked(),
            serverList_->currentIndex()};
}

void MainWindow::OnInitDialog()
{
    // The poll timer starts here rather than in the constructor, so the logic's first tick comes
    // after the dialog has initialized.
    pollTimer_.start();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only Return and Enter in the two login fields are taken. Each press goes to the logic with
    // the field it came from and both texts, and returning true consumes it so no default button
    // sees it.
    if (event->type() == QEvent::KeyPress && (watched == account_ || watched == password_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            logic_.Form().OnEnter(watched == account_ ? LoginFormLogic::Field::kAccount
                                                      : LoginFormLogic::Field::kPassword,
                                  Utf8(account_->text()), Utf8(password_->text()));
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void MainWindow::PaintContent(QPainter& painter)
{
    // Form frames are drawn only in the login view; status text is drawn over whatever view is
    // shown while an update runs.
    if (logic_.View() == MainDialogLogic::kLoginView)
        PaintLoginForm(painter);
    if (logic_.Updating())
        PaintStatus(painter);
}

void MainWindow::PaintLoginForm(QPainter& painter) const
{
    painter.drawPixmap(Layout::kFormFrame, SkinBitmap(kFormFrame));
    painter.drawPixmap(Layout::kAccountFrame, SkinBitmap(kAccountFrame));
    painter.drawPixmap(Layout::kPasswordFrame, SkinBitmap(kPasswordFrame));
}

// Phase and file count above the bar, elapsed and remaining time below it.
void MainWindow::PaintStatus(QPainter& painter) const
{
    const InWindowUpdate::Status& status = logic_.UpdateStatus();
    const QRect area = Layout::kStatusArea;
    // The area spans 376 by 63 pixels from (13, 634). Above is inset 19 pixels on each side,
    // giving x 32 and width 338, with height 654 - 634 = 20. Below starts at 663 + 2 = 665, the
    // bar's bottom plus 2, with height 696 - 663 - 2 = 31.
    const QRect above(area.left() + 19, area.top(), area.width() - 38, Layout::kProgress.top() - area.top());
    const QRect below(above.left(), Layout::kProgress.bottom() + 2, above.width(),
                      area.bottom() - Layout::kProgress.bottom() - 2);
    painter.setFont(SmallFont());
    painter.setPen(TextColor());
    painter.drawText(above, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(status.phase));
    painter.drawText(above, Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(status.count));
    painter.drawText(below, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(status.elapsedLabel + " " + status.elapsed));
    // Remaining time is drawn only when the status carries one.
    if (!status.remaining.empty()) {
        painter.drawText(below, Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(status.remainingLabel + " " + status.remaining));
    }
}

MainDialogWindows::UpdateResult MainWindow::RunUpdateWindow(bool fullCheck)
{
    // An empty opener yields a default-constructed result.
    return openers_.updateWindow ? openers_.updateWindow(this, fullCheck) : UpdateResult{};
}

MainDialogWindows::ListResult MainWindow::RunListWindow(const std::string& listName)
{
    return openers_.listWindow ? openers_.listWindow(this, listName) : ListResult{};
}

void MainWindow::ShowCancelAck()
{
    if (openers_.cancelAck)
        openers_.cancelAck(this);
}

void MainWindow::RunSettingsDialog()
{
    // The main window closes only when the settings opener exists and reports that the launcher
    // was closed.
    if (openers_.settingsDialog && openers_.settingsDialog(this))
        CloseDialog();
}

void MainWindow::BringToFront()
{
    ::BringToFront(this);
}

void MainWindow::ShowLauncherPage(const std::string& url)
{
    // Created once and reused; geometry is set again on every call and the given page is loaded
    // each time.
    if (!web_) {
        web_ = new LauncherWebView(this);
        web_->setObjectName(ObjectName(MainControl::kWeb));
    }
    web_->setGeometry(Layout::kWeb);
    web_->ShowHomePage(url);
    web_->show();
}

void MainWindow::FocusAccount()
{
    // Selecting the text first means typing replaces the current account.
    account_->selectAll();
    account_->setFocus();
}

void MainWindow::RepaintWindow()
{
    if (logic_.View() == MainDialogLogic::kLoginView)
        Skin().SetTwoPartBackground(kLoginBackground, kLoginBackgroundRight);
    else
        Skin().SetTwoPartBackground(kBackground, kBackgroundRight);
    update();
}

void MainWindow::RepaintStatus()
{
    progress_->setValue(logic_.UpdateStatus().progress);
    update(Layout::kStatusArea);
}

void MainWindow::RedrawButtons()
{
    for (const Layout::BitmapButton& layout : Layout::kBitmapButtons)
        controls_.at(layout.id)->repaint();
}

void MainWindow::SetWaitCursor(bool wait)
{
    // waitCursor_ keeps the override-cursor set and restore paired: a repeated call with the same
    // value does nothing, so each restore matches one set.
    if (wait == waitCursor_)
        return;
    waitCursor_ = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainWindow::StartPollTimer()
{
    // QTimer::start on an active timer restarts its countdown, so a running poll timer is left
    // alone.
    if (!pollTimer_.isActive())
        pollTimer_.start();
}

void MainWindow::StopPollTimer()
{
    pollTimer_.stop();
}

void MainWindow::StartUpdateTimer()
{
    // Unlike the poll timer, this one is restarted even when it already runs.
    updateTimer_.start();
}

void MainWindow::StopUpdateTimer()
{
    updateTimer_.stop();
}

void MainWindow::WaitForEvents()
{
    // Blocks until at least one event arrives, then processes the pending events; WakeEventWait
    // posts such an event.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A posted call stays queued until handled, so a wake that comes before the
// wait is not lost.
void MainWindow::WakeEventWait()
{
    // The empty lambda does nothing; its queued delivery is itself the event that ends
    // WaitForEvents.
    QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
}

void MainWindow::CloseDialog()
{
    // Both timers stop before done(0), so no further timeout reaches the logic after exec returns.
    pollTimer_.stop();
    updateTimer_.stop();
    done(0);
}

void MainWindow::RunConnectingDialog()
{
    // Paired with ConnectingAnswerArrived, which reports the answer to the same connecting_
    // object.
    connecting_.Run(this);
}

void MainWindow::ConnectingAnswerArrived()
{
    connecting_.AnswerArrived();
}

bool MainWindow::RunOtpDialog()
{
    // False when there is no opener and when the dialog did not accept; the auth base URL is read
    // at call time.
    return openers_.otpDialog && openers_.otpDialog(this, AuthBaseUrl());
}

int MainWindow::RunOpenIdSelect()
{
    // Without an opener the answer is kNone, the same as choosing no provider.
    return openers_.openIdSelect ? openers_.openIdSelect(this) : OpenIDManager::kNone;
}

void MainWindow::FocusPassword()
{
    password_->setFocus();
}

void MainWindow::PostClick(MainControl control)
{
    // Non-buttons and unknown ids are ignored. The click is queued, so it runs after the current
    // handler returns and goes through the same clicked connection as a real click.
    if (auto* button = qobject_cast<QAbstractButton*>(Control(control)))
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

// The answer is read on the window thread, as the old window read it on
// message 0x401; a window that is gone drops the call.
void MainWindow::PostAuthAnswer()
{
    QMetaObject::invokeMethod(this, [this] { logic_.Form().OnLoginAnswer(); }, Qt::QueuedConnection);
}
