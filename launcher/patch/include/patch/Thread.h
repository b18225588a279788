#pragma once

#include <atomic>
#include <thread>

namespace Vorn {

// A thread of the engine: calls Run until it returns false. The owner starts
// it with Start and must call Join (or destroy it) before the object's
// members go; Stop only asks, Run decides when to end.
class Thread {
public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Start();
    void Join();
    bool IsFinished() const { return finished_.load(); }
    void RequestStop() { stop_ = true; }

protected:
    // Returns true to be called again, false to end the thread.
    virtual bool Run() = 0;
    bool StopRequested() const { return stop_.load(); }

private:
    std::thread thread_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> stop_{false};
};

}  // namespace Vorn
