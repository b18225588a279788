#pragma once

#include <functional>

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class PredownloadRun;

// The pre-download window: "Checking:" and "Downloading:" with their
// percentages and a Cancel button. It shows what the run computes every
// 500 ms and forwards the button; the run decides everything else.
class DialogMain : public QDialog {
    Q_OBJECT

public:
    // `closeFromTitleBar` runs when the player closes the window from its
    // title bar (or with Escape, which the system treats alike): the program
    // ends there at once.
    DialogMain(PredownloadRun& run, std::function<void()> closeFromTitleBar, QWidget* parent = nullptr);

    static constexpr int kIcon = 130;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnTimer();
    void OnCancel();
    void ShowTexts();

    PredownloadRun& run_;
    std::function<void()> closeFromTitleBar_;
    bool prepared_ = false;
    bool shown_ = false;
    QLabel* checking_;
    QLabel* downloading_;
    QPushButton* cancel_;
    QTimer timer_;
};
