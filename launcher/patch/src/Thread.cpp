#include "patch/Thread.h"

namespace Vorn {

Thread::~Thread()
{
    Join();
}

void Thread::Start()
{
    finished_ = false;
    // Run blocks whenever it has nothing to do, so there is no spinning to
    // soften with a yield; a yield per call would give the core away once
    // per entry on a busy machine.
    thread_ = std::thread([this] {
        while (Run()) {
        }
        finished_ = true;
    });
}

void Thread::Join()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace Vorn
