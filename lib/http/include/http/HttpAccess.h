#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Algorithm/Function.h"
#include "foundation/SmartPointer/SharedObject.h"
#include "foundation/Threadings/ScopedLock.h"
#include "http/AccessInfo.h"
#include "http/HttpSession.h"

namespace Mirev::Http {

// One request at a time on a session. Callers start requests on one thread;
// in an asynchronous session the callback runs on the transport's threads,
// one notification at a time: type 0 per read, type 1 whenever the receive
// buffer is full, then exactly one final type 2, 4 or 5 after the request has
// closed. The object stays alive while a request runs, even when its owner
// lets it go.
class HttpAccess : public SmartPointer::SharedObject {
public:
    using Callback = Algorithm::FxnHolder1<int, AccessInfo>;

    static constexpr size_t kMaxUrlLength = 1023;
    static constexpr size_t kMaxBodyLength = 1024;

    HttpAccess(SmartPointer::SharedPtr<HttpSession> session, const std::string& url, uint32_t bufferSize);
    ~HttpAccess() override;

    void SetUrl(const std::string& url);
    // Replaces the callback under the lock; an empty holder stops every later
    // notification, also of a request still running. Do not call from the
    // callback itself.
    void SetCallback(Callback callback);
    // Header lines, e.g. "Content-Type: application/json; charset=utf-8".
    void SetHeaders(const std::string& headers);
    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    // Bounds for later requests: the whole exchange (0: none) and the body's
    // size (see platform::http::Request::SetBodyLimit).
    void SetDeadline(int totalMs) { timeouts_.totalMs = totalMs; }
    void SetBodyLimit(uint64_t maxBytes) { bodyLimit_ = maxBytes; }
    // For range requests of later asynchronous requests: 206 counts as
    // success, and a type 3 record comes before the body, when the headers
    // can be read (GetRawHeaders) to tell a part from the whole file.
    void SetPartialContent(bool partial) { partialContent_ = partial; }

    // Stops the running request; no final record follows.
    void Abort();
    // Waits at most `limit` until the transport has let go of every request
    // this object started (it does so a moment after one ends or is
    // aborted); true when it has. An owner that lets the object go before
    // the program exits calls it, so nothing is left half torn down. Never
    // from this object's callback.
    bool WaitUntilClosed(std::chrono::milliseconds limit);

    bool Get();
    // Sends at most the first 1024 bytes of `text`.
    bool Post(const std::string& text);

    // Synchronous sessions, after Get or Post returned true. A failure records
    // a type 5 record (see LastRecord) and returns false.
    bool GetStatusCode(int* status);
    bool GetContentLength(uint64_t* length);
    bool GetRawHeaders(std::string* headers);
    bool QueryDataAvailable(uint64_t* available);
    bool ReadData(void* buffer, uint64_t length, uint64_t* read);

    // The last record filled (for synchronous sessions and failed starts).
    AccessInfo LastRecord() const { return record_; }
    const std::string& Url() const { return url_; }

private:
    class sRequsetContext;
    friend class sRequsetContext;
    class OpenRequests;

    bool Start(bool post);
    bool RecordFailure(int error);
    void Deliver(const AccessInfo& record);

    SmartPointer::SharedPtr<HttpSession> session_;
    std::string url_;
    bool post_ = false;
    std::string body_;
    std::string headers_;
    std::unique_ptr<platform::http::Connection> connection_;
    platform::http::Timeouts timeouts_;
    std::optional<uint64_t> bodyLimit_;
    bool partialContent_ = false;
    uint32_t bufferSize_;

    Threadings::CriticalSection lock_;  // guards callback_ only
    Callback callback_;

    AccessInfo record_;
    SmartPointer::SharedPtr<sRequsetContext> context_;
    // Shared with the requests, which may outlive this object.
    std::shared_ptr<OpenRequests> open_;
};

}  // namespace Mirev::Http
