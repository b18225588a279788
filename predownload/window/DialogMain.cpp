/*
 * Builds the fixed-size progress window and drives a PredownloadRun from it. The constructor lays
 * out two label/value pairs and a Cancel button in dialog units, starts a 500 ms timer and calls
 * Prepare. The first show then either queues a close, when Prepare failed, or calls StartList.
 * Each timer tick calls Tick, refreshes both percentage labels and accepts the dialog once Tick
 * returns Close. Cancel is forwarded to PressCancel, while closing from the title bar stops the
 * timer and hands control to the owner's callback instead of closing.
 */
#include "predownload/DialogMain.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRect>

#include "predownload/PredownloadRun.h"
#include "toolkit/DialogFonts.h"
#include "toolkit/SkinBitmap.h"

namespace {

constexpr int kTimerMs = 500;

// The window's layout in dialog units of its font (151 x 47).
constexpr int kWidth = 151;
constexpr int kHeight = 47;
constexpr QRect kCheckingLabel(7, 7, 52, 9);
constexpr QRect kCheckingValue(60, 7, 48, 9);
constexpr QRect kDownloadingLabel(7, 19, 52, 9);
constexpr QRect kDownloadingValue(60, 19, 48, 9);
constexpr QRect kCancelButton(94, 28, 50, 14);

// A horizontal unit is a quarter of the average character width, and a vertical unit an eighth of
// the line height. Example: a 7 px width and 16 px height make the window 151*7/4 = 264 by 47*16/8
// = 94 pixels, with integer division.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
        : x_(QFontMetrics(font).averageCharWidth()), y_(QFontMetrics(font).height())
    {
    }
    int X(int units) const { return units * x_ / 4; }
    int Y(int units) const { return units * y_ / 8; }
    QRect Rect(const QRect& units) const
    {
        return QRect(X(units.x()), Y(units.y()), X(units.width()), Y(units.height()));
    }

private:
    int x_;
    int y_;
};

}  // namespace

DialogMain::DialogMain(PredownloadRun& run, std::function<void()> closeFromTitleBar, QWidget* parent)
    : QDialog(parent), run_(run), closeFromTitleBar_(std::move(closeFromTitleBar))
{
    setWindowTitle(PredownloadRun::kCaption);
    setWindowIcon(SkinIcon(kIcon, run_.Texts()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QFont font = DialogFonts::Font(9);
    setFont(font);
    const DialogUnits units(font);
    setFixedSize(units.X(kWidth), units.Y(kHeight));

    auto* checkingLabel = new QLabel("Checking:", this);
    checkingLabel->setGeometry(units.Rect(kCheckingLabel));
    checking_ = new QLabel("0 %", this);
    checking_->setGeometry(units.Rect(kCheckingValue));
    auto* downloadingLabel = new QLabel("Downloading:", this);
    downloadingLabel->setGeometry(units.Rect(kDownloadingLabel));
    downloading_ = new QLabel("0 %", this);
    downloading_->setGeometry(units.Rect(kDownloadingValue));
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancel");
    cancel_->setGeometry(units.Rect(kCancelButton));
    checking_->setObjectName("checking");
    downloading_->setObjectName("downloading");
    connect(cancel_, &QPushButton::clicked, this, &DialogMain::OnCancel);

    timer_.setInterval(kTimerMs);
    connect(&timer_, &QTimer::timeout, this, &DialogMain::OnTimer);
    timer_.start();
    prepared_ = run_.Prepare();
    if (prepared_)
        ShowTexts();
}

void DialogMain::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A later show, after minimising and restoring, must neither start the list again nor close
    // the window.
    if (shown_)
        return;
    shown_ = true;
    // Closing must wait for the window's own loop, which starts after this.
    if (!prepared_)
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    else
        run_.StartList();
}

void DialogMain::OnTimer()
{
    const PredownloadRun::TickResult result = run_.Tick();
    // The labels are refreshed on the closing tick too, so the final percentages are visible as
    // the window closes.
    ShowTexts();
    if (result == PredownloadRun::TickResult::Close) {
        timer_.stop();
        accept();
    }
}

void DialogMain::OnCancel()
{
    // PressCancel returns false once cancelling has begun, so the button is disabled only on the
    // first accepted press.
    if (run_.PressCancel())
        cancel_->setEnabled(false);
}

void DialogMain::ShowTexts()
{
    checking_->setText(QString::fromStdString(run_.CheckingText()));
    downloading_->setText(QString::fromStdString(run_.DownloadingText()));
}

// QDialog calls reject for Escape and for the title bar's close. Here the dialog is not closed;
// the owner's callback decides what happens.
void DialogMain::reject()
{
    timer_.stop();
    closeFromTitleBar_();
}
