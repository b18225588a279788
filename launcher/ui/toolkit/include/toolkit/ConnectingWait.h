#pragma once

class ConnectingWindow;
class QWidget;

// The connecting window a window runs while its login request is on its way.
// Window thread only: the answer is handed over by a queued call first.
class ConnectingWait {
public:
    // Shows the window modally over `parent` until the answer has arrived.
    void Run(QWidget* parent);
    // Lets a running window close at its next tick; nothing when none runs.
    void AnswerArrived();

private:
    ConnectingWindow* window_ = nullptr;
};
