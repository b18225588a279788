#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/HttpTransport.h"

namespace platform::http::detail {

class SessionCore;

// One request: the caller's side posts steps to the event thread, the event
// thread runs the curl transfer and answers each step once it can, and the
// answers reach the caller as notifications, in order, on a callback thread
// (or, in a synchronous session, on the waiting caller's thread).
class RequestCore : public std::enable_shared_from_this<RequestCore> {
public:
    using Clock = std::chrono::steady_clock;

    RequestCore(std::shared_ptr<SessionCore> session, std::string url, std::string method);
    ~RequestCore();

    // Caller side; each returns false (with LastError set) when the step
    // cannot be taken at all.
    void SetCallback(Callback callback) { callback_ = std::move(callback); }
    void SetTimeouts(const Timeouts& timeouts) { timeouts_ = timeouts; }
    void SetBodyLimit(uint64_t maxBytes) { bodyLimit_ = maxBytes; }
    void AddHeaders(const std::string& lines);
    bool StartSend(std::string body);
    bool RequestHeaders();
    bool RequestData();
    bool RequestRead(void* buffer, uint64_t length);
    void RequestClose();
    bool IsSynchronous() const;
    // Synchronous sessions: waits for the answer to the step just taken.
    Notification WaitForAnswer();

    int StatusCode() const;
    std::optional<uint64_t> ContentLength() const;
    std::string RawHeaders() const;

    // Event thread.
    void OnTransferDone(CURLcode result);
    void OnTick(Clock::time_point now);
    // The shared receive budget has room again.
    void ResumeFromThrottle();
    // When the transfer ends for lack of progress or by its overall time-out.
    Clock::time_point Deadline() const;

    // Callback thread.
    void DrainNotifications();

private:
    enum class Step { None, Send, Headers, Data, Read };

    bool Post(Step step, void* buffer = nullptr, uint64_t length = 0);
    bool SetUpTransfer();
    void Begin();
    void Service();
    void Fail(int error);
    void Close();
    void Answer(Notification notification);
    void ResumeIfDrained();
    uint64_t Available() const { return pending_.size() - pendingOffset_; }
    void RestartProgressWindow();
    void NoteProgress(uint64_t bytes);
    bool FollowsRedirects() const { return method_ != "POST"; }
    bool ExceedsBodyLimit(uint64_t bytes) const { return bodyLimit_ && bytes > *bodyLimit_; }

    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t uploaded);
    static int OnPrerequest(void* self, char*, char*, int, int);

    const std::shared_ptr<SessionCore> session_;
    const std::string url_;
    const std::string method_;

    // Set by the caller before Send.
    Callback callback_;
    Timeouts timeouts_;
    std::optional<uint64_t> bodyLimit_;
    std::string extraHeaders_;
    std::string body_;
    std::string proxy_;
    bool started_ = false;
    std::atomic<bool> closeRequested_{false};

    // Event thread.
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    bool inMulti_ = false;
    bool closed_ = false;
    Step step_ = Step::None;
    void* readBuffer_ = nullptr;
    uint64_t readLength_ = 0;
    bool sent_ = false;
    bool headersDone_ = false;
    bool finished_ = false;
    int error_ = 0;
    bool dirty_ = false;
    bool paused_ = false;     // for the reader to catch up
    bool throttled_ = false;  // for the process's receive budget
    bool turn_ = false;       // resumed by the budget, not yet received
    bool connected_ = false;
    bool uploadDone_ = false;
    curl_off_t lastUploaded_ = 0;
    // Bytes that arrived (or left) since the progress window opened.
    Clock::time_point progressWindowStart_{};
    uint64_t progressWindowBytes_ = 0;
    Clock::time_point begunAt_{};
    uint64_t bodyReceived_ = 0;
    bool overLimit_ = false;
    std::vector<unsigned char> pending_;
    size_t pendingOffset_ = 0;
    std::string headerLines_;

    // Readable by callers once HeadersAvailable arrived.
    mutable std::mutex responseLock_;
    int status_ = 0;
    std::optional<uint64_t> contentLength_;
    std::string rawHeaders_;

    // Notification queue of an asynchronous request.
    std::mutex queueLock_;
    std::deque<Notification> queue_;
    bool scheduled_ = false;

    // Answers for a synchronous caller.
    std::mutex syncLock_;
    std::condition_variable syncReady_;
    std::deque<Notification> syncAnswers_;
};

}  // namespace platform::http::detail
