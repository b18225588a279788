#pragma once

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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

    // Event thread only.
    CURLM* Multi() const { return multi_; }
    bool Add(const std::shared_ptr<RequestCore>& request, CURL* easy);
    void Remove(CURL* easy);

private:
    TransportRuntime();
    ~TransportRuntime();

    void EventLoop();
    void CallbackLoop();
    void RunCommands();
    bool HasCommands();
    void CollectFinishedTransfers();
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

    std::thread eventThread_;
    std::vector<std::thread> callbackThreads_;
};

}  // namespace platform::http::detail
