#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Mirev::Http {

// Runs one call after a pause, on a thread of its own (started at the first
// Schedule), so that no transport thread sleeps through the pause. A new
// Schedule replaces a call that is still waiting. Thread-safe; the call must
// not destroy this object.
class DelayedCall {
public:
    DelayedCall() = default;
    ~DelayedCall();
    DelayedCall(const DelayedCall&) = delete;
    DelayedCall& operator=(const DelayedCall&) = delete;

    void Schedule(std::chrono::milliseconds pause, std::function<void()> call);
    // A waiting call runs now instead of at the end of its pause.
    void RunNow();
    // A waiting call never runs, and later Schedules do nothing; returns once
    // a call already running has returned.
    void Stop();

private:
    void Loop();

    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> call_;
    std::chrono::steady_clock::time_point due_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace Mirev::Http
