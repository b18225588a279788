#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "ProgressReporter.h"
#include "platform/Console.h"

namespace zarntool {

// The command thread's part of a run whose work happens on other threads: it
// sleeps until the work wakes it or the next report is due, and turns the
// first interrupt (Ctrl-C, SIGTERM) into one cancel. Create it before the
// run starts any thread, as it watches the interrupts.
class ProgressLoop {
public:
    using Clock = ProgressReporter::Clock;

    explicit ProgressLoop(ProgressReporter& reporter);

    // The work moved on or ended. Thread-safe.
    void Wake();
    // Until `finished` holds: waits, calls `observe` after every wake-up,
    // reports `snapshot` whenever the reporter's period has passed and calls
    // `cancel` once after an interrupt. Whatever makes `finished` true must
    // call Wake, unless `cancel` itself does. Command thread only.
    void Run(const std::function<bool()>& finished, const std::function<ProgressSnapshot()>& snapshot,
             const std::function<void()>& cancel, const std::function<void()>& observe = {});
    // Whether an interrupt came. Thread-safe.
    bool Interrupted() const { return interrupts_.Interrupted(); }

private:
    void Wait(std::optional<Clock::time_point> until);

    ProgressReporter& reporter_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool woken_ = false;
    // Last, so that its thread never calls Wake on a half-made or gone loop.
    platform::InterruptWatch interrupts_;
};

}  // namespace zarntool
