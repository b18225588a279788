#include "TransportRuntime.h"

#include <algorithm>

#include "RequestCore.h"

namespace platform::http::detail {
namespace {
constexpr int kCallbackThreads = 2;
constexpr long kLongestWaitMs = 1000;
}  // namespace

TransportRuntime& TransportRuntime::Instance()
{
    static TransportRuntime runtime;
    return runtime;
}

TransportRuntime::TransportRuntime()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    eventThread_ = std::thread([this] { EventLoop(); });
    for (int i = 0; i < kCallbackThreads; ++i)
        callbackThreads_.emplace_back([this] { CallbackLoop(); });
}

TransportRuntime::~TransportRuntime()
{
    {
        std::lock_guard guard(commandsLock_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    eventThread_.join();
    {
        std::lock_guard guard(deliveryLock_);
        deliveryStopping_ = true;
    }
    deliveryReady_.notify_all();
    for (auto& thread : callbackThreads_)
        thread.join();
    // Sessions that ended just before exit handed their clean-up to the event
    // thread; with it gone, this thread is the only one touching curl.
    // Releasing the transfers still running may end their sessions too, which
    // queues more clean-up, so run the queue until it stays empty.
    RunCommands();
    throttled_.clear();
    for (auto& [easy, request] : active_)
        curl_multi_remove_handle(multi_, easy);
    active_.clear();
    while (HasCommands())
        RunCommands();
    curl_multi_cleanup(multi_);
}

void TransportRuntime::Post(std::function<void()> command)
{
    {
        // Queued even while stopping: the destructor runs what is left, so a
        // session ending at exit still frees its connections.
        std::lock_guard guard(commandsLock_);
        commands_.push_back(std::move(command));
    }
    curl_multi_wakeup(multi_);
}

void TransportRuntime::Schedule(std::shared_ptr<RequestCore> request)
{
    {
        std::lock_guard guard(deliveryLock_);
        deliveries_.push_back(std::move(request));
    }
    deliveryReady_.notify_one();
}

void TransportRuntime::SetRateLimit(uint64_t bytesPerSecond)
{
    rateLimit_ = bytesPerSecond;
    Post([this, bytesPerSecond] {
        bucket_.SetRate(bytesPerSecond, RequestCore::Clock::now());
        ResumeThrottled();
    });
}

bool TransportRuntime::MayReceive(const std::shared_ptr<RequestCore>& request)
{
    // Those already waiting go first, so that no transfer starves.
    if (throttled_.empty() && bucket_.MayTake(RequestCore::Clock::now()))
        return true;
    throttled_.push_back(request);
    return false;
}

void TransportRuntime::ResumeThrottled()
{
    // A resumed transfer is handed its held data at once and takes from the
    // budget (or waits again at the back of the line).
    const auto now = RequestCore::Clock::now();
    for (size_t turns = throttled_.size(); turns > 0 && !throttled_.empty() && bucket_.MayTake(now); --turns) {
        std::shared_ptr<RequestCore> request = std::move(throttled_.front());
        throttled_.pop_front();
        request->ResumeFromThrottle();
    }
}

bool TransportRuntime::Add(const std::shared_ptr<RequestCore>& request, CURL* easy)
{
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
        return false;
    active_[easy] = request;
    return true;
}

void TransportRuntime::Remove(CURL* easy)
{
    auto it = active_.find(easy);
    if (it == active_.end())
        return;
    curl_multi_remove_handle(multi_, easy);
    // Keep the request alive until this call has returned to it.
    auto keep = std::move(it->second);
    active_.erase(it);
}

void TransportRuntime::RunCommands()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard guard(commandsLock_);
        batch.swap(commands_);
    }
    for (auto& command : batch)
        command();
}

bool TransportRuntime::HasCommands()
{
    std::lock_guard guard(commandsLock_);
    return !commands_.empty();
}

void TransportRuntime::CollectFinishedTransfers()
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        auto it = active_.find(message->easy_handle);
        if (it == active_.end())
            continue;
        std::shared_ptr<RequestCore> request = it->second;
        request->OnTransferDone(message->data.result);
    }
}

long TransportRuntime::NextWakeMs()
{
    long wait = kLongestWaitMs;
    long curlWait = -1;
    curl_multi_timeout(multi_, &curlWait);
    if (curlWait >= 0)
        wait = std::min(wait, curlWait);
    const auto now = RequestCore::Clock::now();
    if (!throttled_.empty()) {
        const auto refill = std::chrono::ceil<std::chrono::milliseconds>(bucket_.WaitTime(now)).count();
        wait = std::min<long>(wait, static_cast<long>(refill));
    }
    for (auto& [easy, request] : active_) {
        const auto deadline = request->Deadline();
        if (deadline == RequestCore::Clock::time_point::max())
            continue;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        wait = std::min<long>(wait, std::max<long>(ms + 1, 0));
    }
    return wait;
}

void TransportRuntime::EventLoop()
{
    for (;;) {
        {
            std::lock_guard guard(commandsLock_);
            if (stopping_)
                break;
        }
        RunCommands();
        int running = 0;
        curl_multi_perform(multi_, &running);
        CollectFinishedTransfers();
        ResumeThrottled();

        // Serve new data and enforce idle time-outs; a request may leave
        // active_ while being served, so work on a snapshot.
        std::vector<std::shared_ptr<RequestCore>> snapshot;
        snapshot.reserve(active_.size());
        for (auto& [easy, request] : active_)
            snapshot.push_back(request);
        const auto now = RequestCore::Clock::now();
        for (auto& request : snapshot)
            request->OnTick(now);

        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(NextWakeMs()), nullptr);
    }
}

void TransportRuntime::CallbackLoop()
{
    for (;;) {
        std::shared_ptr<RequestCore> request;
        {
            std::unique_lock lock(deliveryLock_);
            deliveryReady_.wait(lock, [this] { return deliveryStopping_ || !deliveries_.empty(); });
            if (deliveries_.empty())
                return;
            request = std::move(deliveries_.front());
            deliveries_.pop_front();
        }
        request->DrainNotifications();
    }
}

}  // namespace platform::http::detail
