#pragma once

#include <deque>
#include <functional>

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace guitest {

// Plays the player's part in modal dialogs: each queued action runs, from
// inside the dialog's own event loop, on the next modal window that comes to
// the top. Create it before the code that opens the dialogs.
class ModalDriver {
public:
    using Action = std::function<void(QWidget* modal)>;

    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // Queues `action` for the next new modal window.
    ModalDriver& Then(Action action);
    // How many actions have run.
    int Handled() const { return handled_; }

private:
    void Poll();

    std::deque<Action> actions_;
    QPointer<QWidget> last_;
    QTimer timer_;
    int handled_ = 0;
};

}  // namespace guitest
