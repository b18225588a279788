/*
 * Shows a modal, fixed-size window with one label. The report starts on the first show event, and
 * a 500 ms timer polls it from then on. When Poll reports the file, the timer stops, a message
 * with the output path appended goes through Ui(), and the dialog closes with 0.
 */
#include "diagnosticswindows/EnvironmentReportWaitDialog.h"

#include <QVBoxLayout>

#include "app/Configuration.h"
#include "host/LauncherUi.h"
#include "host/TableMessage.h"
#include "host/TextTable.h"
#include "platform/FileSystem.h"
#include "toolkit/DialogFonts.h"

namespace {

constexpr int kCaptionText = 502;
constexpr int kWaitingText = 503;
constexpr int kDoneCaption = 501;
constexpr int kDoneText = 500;

QString Text(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

}  // namespace

EnvironmentReportWaitDialog::EnvironmentReportWaitDialog(QWidget* parent)
    : EnvironmentReportWaitDialog(Config().dataDirectory,
                                  platform::JoinPath(Config().launcherDirectory, kReportProgram), parent)
{
}

EnvironmentReportWaitDialog::EnvironmentReportWaitDialog(std::string dataDirectory, std::string reportProgram,
                                                         QWidget* parent)
    : QDialog(parent),
      dataDirectory_(std::move(dataDirectory)),
      reportProgram_(std::move(reportProgram)),
      label_(Text(kWaitingText), this)
{
    setModal(true);
    setWindowTitle(Text(kCaptionText));
    setFont(DialogFonts::Font(9));
    label_.setObjectName("label");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(&label_);
    // The size comes from the label plus the 24/20 margins and stays fixed afterwards.
    setFixedSize(sizeHint());
    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &EnvironmentReportWaitDialog::OnTimer);
}

void EnvironmentReportWaitDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can recur when the window is shown again, and started_ makes sure the report
    // program is launched only once.
    if (started_)
        return;
    started_ = true;
    report_.Start(dataDirectory_, reportProgram_);
    timer_.start();
}

void EnvironmentReportWaitDialog::OnTimer()
{
    // While Poll returns false the window keeps waiting. A report that never appears leaves the
    // window open until the player closes it.
    if (!report_.Poll())
        return;
    timer_.stop();
    Message message = TableMessage(kDoneCaption, kDoneText, MessageIcon::Information);
    // The path is appended to the table text, so the player sees where the report was written.
    message.text += report_.OutputPath();
    Ui().ShowMessage(message);
    done(0);
}
