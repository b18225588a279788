/*
 * Holds a pointer to the modal window only while exec runs, so answers outside that span are
 * dropped.
 */
#include "toolkit/ConnectingWait.h"

#include "toolkit/ConnectingWindow.h"

void ConnectingWait::Run(QWidget* parent)
{
    ConnectingWindow window(parent);
    window_ = &window;
    window.exec();
    window_ = nullptr;
}

void ConnectingWait::AnswerArrived()
{
    if (window_)
        window_->SetAnswerArrived();
}
