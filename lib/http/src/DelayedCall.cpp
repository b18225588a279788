/*
 * Runs one pending call on a worker thread, started by the first Schedule, once the call's due
 * time passes. Schedule replaces any pending call and its due time, RunNow makes it due at once,
 * and Stop drops it and refuses every later Schedule.
 */
#include "http/DelayedCall.h"

namespace Mirev::Http {

DelayedCall::~DelayedCall()
{
    Stop();
}

void DelayedCall::Schedule(std::chrono::milliseconds pause, std::function<void()> call)
{
    {
        std::lock_guard guard(lock_);
        if (stopping_)
            return;
        call_ = std::move(call);
        due_ = std::chrono::steady_clock::now() + pause;
        if (!thread_.joinable())
            thread_ = std::thread([this] { Loop(); });
    }
    changed_.notify_all();
}

void DelayedCall::RunNow()
{
    {
        std::lock_guard guard(lock_);
        due_ = std::chrono::steady_clock::now();
    }
    changed_.notify_all();
}

void DelayedCall::Stop()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        call_ = nullptr;
    }
    changed_.notify_all();
    // The worker cannot join itself, so a Stop reached from inside a call skips the join.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void DelayedCall::Loop()
{
    std::unique_lock lock(lock_);
    for (;;) {
        if (stopping_)
            return;
        if (!call_) {
            changed_.wait(lock);
            continue;
        }
        if (std::chrono::steady_clock::now() < due_) {
            changed_.wait_until(lock, due_);
            continue;
        }
        // The call runs without the lock, so it may Schedule the next one or call RunNow without
        // blocking on lock_.
        std::function<void()> call = std::move(call_);
        call_ = nullptr;
        lock.unlock();
        call();
        lock.lock();
    }
}

}  // namespace Mirev::Http
