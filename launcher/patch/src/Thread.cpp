#include "patch/Thread.h"

namespace Vorn {

Thread::~Thread()
{
    Join();
}

void Thread::Start()
{
    finished_ = false;
    thread_ = std::thread([this] {
        while (Run())
            std::this_thread::yield();
        finished_ = true;
    });
}

void Thread::Join()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace Vorn
