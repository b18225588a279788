#pragma once

#include <atomic>

#include <QTimer>

#include "toolkit/SkinnedDialog.h"

// "通信中…" while a login request runs. Shown modally; a 100 ms timer closes
// it once the answer has arrived. Nothing else closes it.
class ConnectingWindow : public SkinnedDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 323;
    static constexpr int kTickMilliseconds = 100;

    explicit ConnectingWindow(QWidget* parent = nullptr);

    // May be called before the dialog is shown, and from any thread.
    void SetAnswerArrived() { answerArrived_ = true; }
    bool AnswerArrived() const { return answerArrived_; }
    static QString Text();

protected:
    void OnInitDialog() override;
    void PaintContent(QPainter& painter) override;
    // Escape and the system's close do not end it: the answer does.
    void reject() override {}

private:
    void OnTick();

    std::atomic<bool> answerArrived_{false};
    QTimer timer_;
};
