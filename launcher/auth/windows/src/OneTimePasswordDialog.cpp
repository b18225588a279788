/*
 * Builds the one-time-password window on a skinned dialog and forwards its input to
 * OtpDialogLogic. The constructor places a notice, a password field and three bitmap buttons at
 * fixed positions. The HTTP client and the logic are both given the dialog itself at construction.
 * OnInitDialog loads the notice, focuses the field and starts the tick timer. The send button and
 * Enter pass the field's text to the logic, while back and close both call its Back.
 * PostAuthAnswer hands answers from the HTTP thread to the window thread through a queued call.
 */
#include "authwindows/OneTimePasswordDialog.h"

#include <initializer_list>

#include <QKeyEvent>

namespace {

constexpr int kBackground = 342;
constexpr int kDragBandHeight = 174;
// The template places the notice between the band and the password field.
constexpr QRect kNotice(26, 184, 370, 176);
constexpr QRect kPassword(156, 374, 108, 24);
constexpr QPoint kSend(26, 418);
constexpr QPoint kBack(220, 418);
constexpr QPoint kClose(390, 0);
constexpr int kPasswordFontPixels = 20;
constexpr int kPasswordFontWeight = 600;

}  // namespace

// logic_ is given client_, so client_ must be built first; C++ builds members in their declaration
// order, not in the order written here.
OneTimePasswordDialog::OneTimePasswordDialog(const LoginSession& session, const std::string& authBaseUrl,
                                             QWidget* parent)
    : SkinnedDialog(kTemplate, parent),
      notice_(this),
      password_(this),
      send_(this),
      back_(this),
      close_(this),
      client_(*this, authBaseUrl),
      logic_(*this, client_, session)
{
    Skin().SetBackground(kBackground);
    Skin().SetDragBandHeight(kDragBandHeight);

    notice_.setObjectName("1114");
    notice_.setGeometry(kNotice);
    notice_.SetLinkHandler([this](const std::string& link) { logic_.OpenLink(link); });

    password_.setObjectName("1034");
    password_.setGeometry(kPassword);
    // The field's limit comes from the logic's own constant, so the window and the logic agree on
    // the longest code.
    password_.setMaxLength(static_cast<int>(OtpDialogLogic::kMaxPasswordCharacters));
    QFont font(DialogFonts::Face());
    font.setPixelSize(kPasswordFontPixels);
    font.setWeight(QFont::Weight(kPasswordFontWeight));
    password_.setFont(font);

    // Each row holds a button's object id, caption, position and bitmap numbers for normal, hover,
    // pressed and disabled. The close button passes 0 for disabled.
    const struct {
        SkinButton& button;
        const char* id;
        QString text;
        QPoint at;
        int normal, hover, pressed, disabled;
    } buttons[] = {
        {send_, "1030", QStringLiteral("決定"), kSend, 346, 345, 343, 344},
        {back_, "1032", QStringLiteral("戻る"), kBack, 350, 349, 347, 348},
        {close_, "1031", QStringLiteral("×"), kClose, 445, 446, 447, 0},
    };
    for (const auto& b : buttons) {
        b.button.setObjectName(b.id);
        b.button.setText(b.text);
        b.button.SetBitmaps(b.normal, b.hover, b.pressed, 0, b.disabled);
        b.button.move(b.at);
    }
    connect(&send_, &QAbstractButton::clicked, this, &OneTimePasswordDialog::Send);
    connect(&back_, &QAbstractButton::clicked, this, [this] { logic_.Back(); });
    // Close does not end the dialog itself; like back, it goes through logic_.Back.
    connect(&close_, &QAbstractButton::clicked, this, [this] { logic_.Back(); });

    timer_.setInterval(OtpDialogLogic::kTimerMs);
    connect(&timer_, &QTimer::timeout, this, [this] { logic_.OnTimer(); });
}

OneTimePasswordDialog::~OneTimePasswordDialog() = default;

void OneTimePasswordDialog::OnInitDialog()
{
    notice_.SetNotice(OtpDialogLogic::LoadNotice());
    password_.setFocus();
    timer_.start();
}

void OneTimePasswordDialog::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter send from whichever child has focus, even when the field is empty. All
    // other keys, Escape included, go to SkinnedDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Send();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

void OneTimePasswordDialog::Send()
{
    logic_.Send(password_.text().toStdString());
}

void OneTimePasswordDialog::SetControlsEnabled(bool enabled)
{
    // The notice is switched along with the inputs, so its links cannot be clicked while the
    // controls are off.
    for (QWidget* control : std::initializer_list<QWidget*>{&close_, &notice_, &password_, &send_, &back_})
        control->setEnabled(enabled);
}

void OneTimePasswordDialog::OpenConnecting()
{
    // Blocks in the connecting window's modal loop; CloseConnecting passes the arrived answer on
    // to it.
    connecting_.Run(this);
}

void OneTimePasswordDialog::CloseConnecting()
{
    connecting_.AnswerArrived();
}

void OneTimePasswordDialog::CloseDialog(int result)
{
    // The timer stops before the dialog ends, so no tick reaches the logic after the result is
    // set.
    timer_.stop();
    EndDialog(result);
}

void OneTimePasswordDialog::PostAuthAnswer()
{
    // On the HTTP thread: only a call queued to the window thread.
    QMetaObject::invokeMethod(this, [this] { logic_.OnAnswer(); }, Qt::QueuedConnection);
}
