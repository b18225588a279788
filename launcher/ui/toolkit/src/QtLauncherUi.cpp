/*
 * Turns launcher messages into Qt windows on the window thread. Each public call wraps its runner
 * in OnWindowThread, which runs it in place there or blocks the caller until the window thread has
 * run it; the runners take the active modal widget or window as owner and report true only for Yes
 * or Ok.
 */
#include "toolkit/QtLauncherUi.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "toolkit/WarningDialog.h"

namespace {

// Windows live on the window thread; a message from elsewhere waits there
// for its answer.
template <typename Function>
auto OnWindowThread(Function function)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (QThread::currentThread() == application->thread())
        return function();
    decltype(function()) answer{};
    // BlockingQueuedConnection holds this thread until the function has run and its result is
    // copied into answer.
    QMetaObject::invokeMethod(application, function, Qt::BlockingQueuedConnection, &answer);
    return answer;
}

QWidget* Owner()
{
    // A running modal dialog is preferred as owner over the active window.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QMessageBox::Icon IconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Error:
        // Error, and any value not listed, falls through to Critical.
        break;
    }
    return QMessageBox::Critical;
}

bool RunMessageBox(const Message& message, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(IconOf(message.icon), QString::fromStdString(message.caption),
                    QString::fromStdString(message.text), buttons, Owner());
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // An Ok-only box never returns Yes; ShowMessage drops the value.
    return box.exec() == QMessageBox::Yes;
}

bool RunWarning(const Message& message, int style)
{
    WarningDialog warning(style, Owner());
    warning.setWindowTitle(QString::fromStdString(message.caption));
    warning.SetText(QString::fromStdString(message.text));
    warning.exec();
    return warning.Result() == WarningDialog::kResultOk;
}

}  // namespace

void QtLauncherUi::ShowMessage(const Message& message)
{
    OnWindowThread([&] { return RunMessageBox(message, QMessageBox::Ok); });
}

bool QtLauncherUi::AskYesNo(const Message& message)
{
    return OnWindowThread([&] { return RunMessageBox(message, QMessageBox::Yes | QMessageBox::No); });
}

void QtLauncherUi::ShowWarning(const Message& message)
{
    OnWindowThread([&] { return RunWarning(message, 0); });
}

bool QtLauncherUi::AskWarningYesNo(const Message& message)
{
    return OnWindowThread([&] { return RunWarning(message, 1); });
}
