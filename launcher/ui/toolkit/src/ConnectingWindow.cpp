/*
 * Shows a fixed plain panel; its timer, started on first show, polls the atomic flag and ends the
 * dialog once it is set.
 */
#include "toolkit/ConnectingWindow.h"

#include <QPainter>

namespace {

// The template has no skin of its own: a plain panel holding the text.
constexpr QSize kSize(240, 72);

}  // namespace

ConnectingWindow::ConnectingWindow(QWidget* parent) : SkinnedDialog(kTemplate, parent)
{
    setFixedSize(kSize);
    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &ConnectingWindow::OnTick);
}

QString ConnectingWindow::Text()
{
    return QStringLiteral("通信中…");
}

void ConnectingWindow::OnInitDialog()
{
    timer_.start();
}

void ConnectingWindow::OnTick()
{
    // A flag set before showing closes the window at its first tick, 100 ms later.
    if (!answerArrived_)
        return;
    timer_.stop();
    EndDialog(0);
}

void ConnectingWindow::PaintContent(QPainter& painter)
{
    const QRect all = rect();
    painter.fillRect(all, QColor(246, 249, 255));
    painter.setPen(TextColor());
    // Shrunk by one so the frame's right and bottom lines stay inside the widget.
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    DrawSkinText(painter, all, Text(), Qt::AlignCenter);
}
