/*
 * Puts the command thread to sleep between events: Wake, called by work threads or by the
 * interrupt watcher built in the constructor, sets a flag under the mutex and signals. Run wakes
 * on that flag or at the next report time, cancels once on an interrupt and returns when finished
 * holds.
 */
#include "ProgressLoop.h"

namespace zarntool {

ProgressLoop::ProgressLoop(ProgressReporter& reporter) : reporter_(reporter), interrupts_([this] { Wake(); })
{
}

void ProgressLoop::Wake()
{
    {
        std::lock_guard guard(lock_);
        woken_ = true;
    }
    // Signalled after the lock is released; the flag, not the signal, carries the wake, so a Wake
    // that comes before Wait starts is not lost.
    changed_.notify_all();
}

void ProgressLoop::Run(const std::function<bool()>& finished, const std::function<ProgressSnapshot()>& snapshot,
                       const std::function<void()>& cancel, const std::function<void()>& observe)
{
    const auto period = reporter_.Period();
    std::optional<Clock::time_point> nextReport;
    if (period != Clock::duration::zero())
        nextReport = Clock::now() + period;
    bool cancelled = false;
    for (;;) {
        if (!cancelled && interrupts_.Interrupted()) {
            cancelled = true;
            cancel();
        }
        // Checked after a cancel too: one that ends the run at once wakes nobody.
        if (finished())
            return;
        Wait(nextReport);
        if (observe)
            observe();
        const auto now = Clock::now();
        if (nextReport && now >= *nextReport) {
            reporter_.Report(snapshot(), now);
            // Counted from now, not from the missed time, so a late wake-up gives one report
            // rather than a burst.
            nextReport = now + period;
        }
    }
}

void ProgressLoop::Wait(std::optional<Clock::time_point> until)
{
    std::unique_lock lock(lock_);
    if (until)
        changed_.wait_until(lock, *until, [this] { return woken_; });
    else
        changed_.wait(lock, [this] { return woken_; });
    // Consumed here, so several Wakes before this merge into one pass of the loop.
    woken_ = false;
}

}  // namespace zarntool
