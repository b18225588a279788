#include "gui/ModalDriver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

namespace guitest {

ModalDriver::ModalDriver() : last_(QApplication::activeModalWidget())
{
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
}

ModalDriver::~ModalDriver() = default;

ModalDriver& ModalDriver::Then(Action action)
{
    actions_.push_back(std::move(action));
    timer_.start();
    return *this;
}

void ModalDriver::Poll()
{
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr || top == last_ || !top->isVisible() || actions_.empty())
        return;
    last_ = top;
    Action action = std::move(actions_.front());
    actions_.pop_front();
    if (actions_.empty())
        timer_.stop();
    ++handled_;
    action(top);
    // An action stopped by a failed assertion would leave its dialog, and the
    // test, waiting for ever.
    auto* dialog = qobject_cast<QDialog*>(last_.data());  // null when the action destroyed it
    if (dialog != nullptr && dialog->isVisible() && ::testing::Test::HasFatalFailure())
        dialog->done(0);
}

}  // namespace guitest
