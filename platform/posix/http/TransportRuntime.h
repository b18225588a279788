#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "TokenBucket.h"

namespace platform::http::detail {

class RequestCore;

// The threads behind every HTTP request of the process: one event thread owns
// the curl multi handle and runs all transfers; a few callback threads deliver
// notifications. Created on first use and stopped when the process exits.
class TransportRuntime {
public:
    static TransportRuntime& Instance();

    // Runs `command` on the event thread. Thread-safe.
    void Post(std::function<void()> command);

    // Lets a callback thread drain the request's notification queue.
    // Thread-safe.
    void Schedule(std::shared_ptr<RequestCore> request);

    // The receive limit of the whole process; 0: none. Thread-safe.
    void SetRateLimit(uint64_t bytesPerSecond);
    uint64_t RateLimit() const { return rateLimit_.load(); }

    // Event thread only.
    CURLM* Multi() const { return multi_; }
    bool Add(const std::shared_ptr<RequestCore>& request, CURL* easy);
    void Remove(CURL* easy);
    // Whether a transfer may receive a chunk now; when not, it pauses and
    // `request` is resumed, in turn with the others, once the budget allows.
    bool MayReceive(const std::shared_ptr<RequestCore>& request);
    void Received(uint64_t bytes) { bucket_.Take(bytes); }

private:
    TransportRuntime();
    ~TransportRuntime();

    void EventLoop();
    void CallbackLoop();
    void RunCommands();
    bool HasCommands();
    void CollectFinishedTransfers();
    void ResumeThrottled();
    long NextWakeMs();

    CURLM* multi_ = nullptr;

    std::mutex commandsLock_;
    std::vector<std::function<void()>> commands_;
    bool stopping_ = false;  // under commandsLock_

    std::mutex deliveryLock_;
    std::condition_variable deliveryReady_;
    std::deque<std::shared_ptr<RequestCore>> deliveries_;
    bool deliveryStopping_ = false;  // under deliveryLock_

    // Event thread only: the transfers in the multi handle.
    std::unordered_map<CURL*, std::shared_ptr<RequestCore>> active_;
    // Event thread only: the shared receive budget and the transfers waiting
    // for it, first come first served.
    TokenBucket bucket_;
    std::deque<std::shared_ptr<RequestCore>> throttled_;
    std::atomic<uint64_t> rateLimit_{0};

    std::thread eventThread_;
    std::vector<std::thread> callbackThreads_;
};

}  // namespace platform::http::detail
