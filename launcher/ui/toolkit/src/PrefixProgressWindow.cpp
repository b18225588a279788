/*
 * Shows the prefix set-up panel and bridges reports from any thread to it. QtPrefixProgress queues
 * creation and removal of the window onto the window thread, and WaitUntil polls the caller's
 * condition every 100 ms, spinning a local event loop on the window thread so the panel keeps
 * painting.
 */
#include "toolkit/PrefixProgressWindow.h"

#include <chrono>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include "host/TextTable.h"

namespace {

constexpr QSize kSize(460, 120);
constexpr int kTickMilliseconds = 100;

bool OnWindowThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

template <typename Function>
void OnWindowThreadLater(Function function)
{
    // Queued even on the window thread, so the function runs later from the event loop, never
    // inside the caller; the lambdas capture this, so the view must outlive them.
    QMetaObject::invokeMethod(QCoreApplication::instance(), function, Qt::QueuedConnection);
}

}  // namespace

PrefixProgressWindow::PrefixProgressWindow(QWidget* parent) : SkinnedDialog(0, parent)
{
    setFixedSize(kSize);
    setWindowTitle(QString::fromStdString(Texts().Text(101)));
}

QString PrefixProgressWindow::Text()
{
    return QString::fromStdString(Texts().Text(kText));
}

void PrefixProgressWindow::PaintContent(QPainter& painter)
{
    const QRect all = rect();
    painter.fillRect(all, QColor(246, 249, 255));
    painter.setPen(TextColor());
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    DrawSkinText(painter, all.adjusted(12, 8, -12, -8), Text(), Qt::AlignCenter | Qt::TextWordWrap);
}

QtPrefixProgress::~QtPrefixProgress()
{
    // Removes a window that is still up when the view goes away.
    delete window_.data();
}

void QtPrefixProgress::PrefixCreationStarted()
{
    OnWindowThreadLater([this] {
        // Created once and parented to the active window; show() rather than exec() lets the
        // reporting call return at once.
        if (!window_)
            window_ = new PrefixProgressWindow(QApplication::activeWindow());
        window_->show();
        window_->raise();
    });
}

void QtPrefixProgress::PrefixCreationEnded()
{
    OnWindowThreadLater([this] {
        if (window_)
            window_->deleteLater();
        window_ = nullptr;
    });
}

void QtPrefixProgress::WaitUntil(const std::function<bool()>& finished)
{
    if (!OnWindowThread()) {
        // The window thread keeps the windows alive on its own.
        while (!finished())
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMilliseconds));
        return;
    }
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (finished())
            loop.quit();
    });
    tick.start(kTickMilliseconds);
    // Checked first so an already finished wait returns without starting the loop or waiting a
    // tick.
    if (!finished())
        loop.exec();
}
