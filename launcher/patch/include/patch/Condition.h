#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Vorn {

// A wait point shared by the engine's threads: every Notify wakes every
// waiter, and waiters re-test what they wait for.
class Condition {
public:
    virtual ~Condition() = default;

    // `lock` is the waiter's own lock, held on entry and on return.
    void Wait(std::unique_lock<std::mutex>& lock) { changed_.wait(lock); }
    template <class Predicate>
    void Wait(std::unique_lock<std::mutex>& lock, Predicate predicate)
    {
        changed_.wait(lock, predicate);
    }
    // False when `predicate` still fails after `timeout`.
    template <class Predicate>
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, Predicate predicate)
    {
        return changed_.wait_for(lock, timeout, predicate);
    }
    // False when woken by `deadline` rather than by a Notify (or spuriously).
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline)
    {
        return changed_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    }
    void Notify() { changed_.notify_all(); }

private:
    std::condition_variable changed_;
};

}  // namespace Vorn
