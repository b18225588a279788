/*
 * Shows the connecting window modally; AnswerArrived reaches it only while its exec loop runs.
 */
#include "authwindows/ConnectingWait.h"

#include "toolkit/CConnectingDlg.h"

void ConnectingWait::Run(QWidget* parent)
{
    CConnectingDlg window(parent);
    window_ = &window;
    window.exec();
    window_ = nullptr;
}

void ConnectingWait::AnswerArrived()
{
    if (window_)
        window_->SetAnswerArrived();
}
