/*
 * Builds the cloud login window's controls on a skinned template and leaves every decision to
 * CloudLoginLogic. Clicks, Enter in the account and password fields, and timer ticks go to logic_,
 * which calls back through the private CloudLoginView overrides to enable controls, run the
 * connecting wait or the one-time-password dialog, or close. logic_ is constructed last among the
 * members, and Initialize runs only after the controls exist; its settings decide which optional
 * controls are shown and filled. The timer starts only in OnInitDialog. Service answers come
 * through PostAuthAnswer as a queued call on the window thread.
 */
#include "authwindows/CloudLoginDialog.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <tuple>

#include <QKeyEvent>

#include "auth/LoginSession.h"
#include "authwindows/OneTimePasswordDialog.h"

namespace {

// Height in pixels of the top strip that drags the window.
constexpr int kDragBandHeight = 22;
// Template coordinates in pixels: x, y, width, height.
constexpr QRect kAccount(48, 112, 441, 28);
constexpr QRect kPassword(48, 196, 441, 28);
constexpr QRect kSaveAccount(57, 143, 294, 24);
constexpr QRect kSavePassword(350, 143, 100, 24);
// Its height of 168 is what the list may drop down to; the closed box's height comes from its size
// hint.
constexpr QRect kServerList(350, 46, 100, 168);
constexpr QRect kDebugNote(350, 3, 140, 32);
constexpr int kFieldFontPixels = 20;
constexpr int kFieldFontWeight = 600;

std::string Utf8(const QString& text)
{
    // The logic works on UTF-8 std::string, so every text read from a control goes through here.
    return text.toUtf8().toStdString();
}

}  // namespace

CloudLoginDialog::CloudLoginDialog(const CloudLoginParts& parts, QWidget* parent)
    : SkinnedDialog(kTemplate, parent),
      serverList_(this),
      account_(this),
      saveAccount_(QStringLiteral("アカウントを保存"), this),
      password_(this),
      savePassword_(QStringLiteral("パスワードを保存"), this),
      ok_(this),
      back_(this),
      register_(this),
      close_(QStringLiteral("×"), this),
      debugNote_(QStringLiteral("LaodDebugSettings"), this),
      line_(this),
      twitter_(this),
      logic_(parts, *this, *this)
{
    Skin().SetBackground(kBackground);
    Skin().SetDragBandHeight(kDragBandHeight);
    CreateFields();
    CreateButtons();

    // Initialize returns the saved form and loads the settings. Its switches hide or show the
    // save-password box and the server list, and its debug flag shows the red note.
    const LoginForm form = logic_.Initialize();
    const LoginSettingsFile& settings = logic_.Settings();
    debugNote_.setVisible(settings.DebugLoaded());
    savePassword_.setVisible(settings.Switches().enableSavePassword);
    serverList_.setVisible(settings.Switches().enableServerList);
    close_.hide();
    FillFields(form);

    // The interval is set here, but the timer is started only once the dialog is shown.
    timer_.setInterval(CloudLoginLogic::kTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] { logic_.OnTimer(); });
}

CloudLoginDialog::~CloudLoginDialog() = default;

void CloudLoginDialog::CreateFields()
{
    serverList_.setObjectName("1029");
    // The debug server names are added as Latin-1 text.
    for (const std::string_view name : kDebugServerNames)
        serverList_.addItem(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
    // The list drops down to the template's height; the box itself is one line.
    serverList_.setGeometry(kServerList.x(), kServerList.y(), kServerList.width(), serverList_.sizeHint().height());
    serverList_.setMaxVisibleItems(static_cast<int>(kDebugServerNames.size()));
    // Nothing is selected until FillFields picks the saved index. With the list switched off,
    // currentIndex stays -1 and is passed to the logic as it is.
    serverList_.setCurrentIndex(-1);

    QFont fieldFont(DialogFonts::Face());
    fieldFont.setPixelSize(kFieldFontPixels);
    fieldFont.setWeight(QFont::Weight(kFieldFontWeight));
    for (const auto& [edit, id, rect] :
         {std::tuple{&account_, "1034", kAccount}, std::tuple{&password_, "1106", kPassword}}) {
        edit->setObjectName(id);
        edit->setGeometry(rect);
        edit->setFont(fieldFont);
        // Input is capped at the length AuthClient accepts for a field.
        edit->setMaxLength(static_cast<int>(AuthClient::kMaxFieldCharacters));
        // The filter lets eventFilter take Enter in these two fields before the edit or the dialog
        // sees it.
        edit->installEventFilter(this);
    }
    password_.setEchoMode(QLineEdit::Password);

    saveAccount_.setObjectName("1101");
    saveAccount_.setGeometry(kSaveAccount);
    savePassword_.setObjectName("1102");
    savePassword_.setGeometry(kSavePassword);
    // The template's width held the text in the original face; a wider
    // substitute face must not cut it off.
    savePassword_.resize(std::max(kSavePassword.width(), savePassword_.sizeHint().width()), kSavePassword.height());

    debugNote_.setObjectName("1117");
    debugNote_.setGeometry(kDebugNote);
    debugNote_.setStyleSheet(QStringLiteral("color: red; background: transparent;"));

    close_.setObjectName("1030");
    // Enter must never reach it through the dialog's default button.
    close_.setAutoDefault(false);
}

void CloudLoginDialog::CreateButtons()
{
    // Each entry gives a button's object name, label, position and the skin bitmaps for normal,
    // hover, pressed and disabled. 0 is passed for the fourth slot of SetBitmaps.
    const struct {
        SkinButton& button;
        const char* id;
        QString text;
        QPoint at;
        int normal, hover, pressed, disabled;
    } buttons[] = {
        {ok_, "1107", QStringLiteral("OK"), {41, 236}, 331, 330, 329, 339},
        {register_, "1033", QStringLiteral("ORMA ID を取得する"), {276, 236}, 337, 336, 335, 341},
        {back_, "1108", QStringLiteral("戻る"), {46, 422}, 334, 333, 332, 340},
        {line_, "1032", QStringLiteral("Login LINE"), {50, 346}, 377, 376, 374, 375},
        {twitter_, "1128", QStringLiteral("Login Twitter"), {276, 346}, 395, 394, 392, 393},
    };
    for (const auto& b : buttons) {
        b.button.setObjectName(b.id);
        b.button.setText(b.text);
        b.button.SetBitmaps(b.normal, b.hover, b.pressed, 0, b.disabled);
        // The size comes from the size hint before the move, so the position is the top-left
        // corner of the final size.
        b.button.resize(b.button.sizeHint());
        b.button.move(b.at);
    }
    // OK hands the logic a snapshot of all fields. Back and × end the dialog with 0 and involve no
    // logic.
    connect(&ok_, &QAbstractButton::clicked, this, [this] { logic_.Ok(Fields()); });
    connect(&back_, &QAbstractButton::clicked, this, [this] { EndDialog(0); });
    connect(&close_, &QAbstractButton::clicked, this, [this] { EndDialog(0); });
    connect(&register_, &QAbstractButton::clicked, this, [] { CloudLoginLogic::OpenRegistration(); });
    // The provider login gets the current server index, -1 if the list was never set.
    connect(&line_, &QAbstractButton::clicked, this,
            [this] { logic_.LoginWithProvider(OpenIDManager::kLine, serverList_.currentIndex()); });
    connect(&twitter_, &QAbstractButton::clicked, this,
            [this] { logic_.LoginWithProvider(OpenIDManager::kTwitter, serverList_.currentIndex()); });
}

void CloudLoginDialog::FillFields(const LoginForm& form)
{
    account_.setText(QString::fromStdString(form.account));
    saveAccount_.setChecked(form.saveAccount);
    // The password and its box are filled only when saving passwords is enabled; otherwise the
    // field stays empty whatever the form holds. The server index follows its own switch.
    if (logic_.Settings().Switches().enableSavePassword) {
        password_.setText(QString::fromStdString(form.password));
        savePassword_.setChecked(form.savePassword);
    }
    if (logic_.Settings().Switches().enableServerList)
        serverList_.setCurrentIndex(form.serverIndex);
}

LoginFields CloudLoginDialog::Fields() const
{
    return {Utf8(account_.text()), Utf8(password_.text()), saveAccount_.isChecked(), savePassword_.isChecked(),
            serverList_.currentIndex()};
}

void CloudLoginDialog::OnInitDialog()
{
    timer_.start();
}

bool CloudLoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in either field goes to the logic together with which field it was and both texts.
    // Returning true swallows the key, so the default-button handling never runs.
    if (event->type() == QEvent::KeyPress && (watched == &account_ || watched == &password_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            logic_.OnEnter(watched == &account_ ? CloudLoginLogic::Field::kAccount : CloudLoginLogic::Field::kPassword,
                           Utf8(account_.text()), Utf8(password_.text()));
            return true;
        }
    }
    return SkinnedDialog::eventFilter(watched, event);
}

void CloudLoginDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Dropping Enter and Escape here, together with the empty reject, means no key ends the
    // dialog.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        return;
    SkinnedDialog::keyPressEvent(event);
}

void CloudLoginDialog::SetControlsEnabled(bool enabled)
{
    // The server list and the LINE and Twitter buttons are not in this list and keep their state
    // while a login is under way.
    for (QWidget* control : std::initializer_list<QWidget*>{&close_, &account_, &password_, &saveAccount_,
                                                            &savePassword_, &ok_, &back_, &register_})
        control->setEnabled(enabled);
}

void CloudLoginDialog::RunConnectingDialog()
{
    connecting_.Run(this);
}

void CloudLoginDialog::ConnectingAnswerArrived()
{
    connecting_.AnswerArrived();
}

bool CloudLoginDialog::RunOtpDialog(const std::string& authBaseUrl)
{
    // Runs modally with the current login session and reports true only when the dialog ended with
    // 1, which it does after the service accepted the password.
    return OneTimePasswordDialog(Login(), authBaseUrl, this).exec() == 1;
}

void CloudLoginDialog::FocusPassword()
{
    password_.setFocus();
}

void CloudLoginDialog::PostOkClick()
{
    // Queued, the click happens after the current handler returns and goes through the same
    // clicked connection, so it reaches logic_.Ok with the fields as they are then.
    QMetaObject::invokeMethod(&ok_, &QAbstractButton::click, Qt::QueuedConnection);
}

void CloudLoginDialog::CloseDialog()
{
    // Stopping the timer first keeps logic_.OnTimer from running after the dialog has ended.
    timer_.stop();
    EndDialog(0);
}

// The answer is read on the window thread, as the old window read it on
// message 0x401; a window that is gone drops the call.
void CloudLoginDialog::PostAuthAnswer()
{
    QMetaObject::invokeMethod(this, [this] { logic_.OnLoginAnswer(); }, Qt::QueuedConnection);
}
