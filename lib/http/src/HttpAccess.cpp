/*
 * HttpAccess runs one GET or POST through the platform HTTP transport and reuses its connection
 * while host, port and scheme stay the same. In a synchronous session, Start sends the request and
 * reads the response itself, and the caller then pulls the status, headers and body through the
 * getters. In an asynchronous session, a per-request context turns each transport notification
 * into the next step: send, receive the response, check the headers, then query and read the body
 * until it ends. The context gathers body bytes in a buffer of the owner's size and passes
 * AccessInfo records to the owner's callback under the owner's lock. OpenRequests counts the
 * requests the transport still holds, so that an owner can wait until all of them have closed.
 */
#include "http/HttpAccess.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/Error.h"
#include "platform/HttpErrors.h"
#include "platform/Url.h"

namespace Mirev::Http {

using platform::http::Event;
using platform::http::Notification;
using SmartPointer::SharedPtr;

namespace {
// Sent as the only header of a POST that was given no extra headers.
constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";
}

// How many asynchronous requests the transport still holds.
class HttpAccess::OpenRequests {
public:
    // Called once for each asynchronous request before it is sent, and balanced by Closed from
    // that request's closing notification.
    void Opened()
    {
        std::lock_guard guard(lock_);
        ++count_;
    }

    // The lock is released before notifying, so that a woken waiter can take it at once.
    void Closed()
    {
        {
            std::lock_guard guard(lock_);
            --count_;
        }
        changed_.notify_all();
    }

    // Returns true as soon as the count is zero, including when it already is, and false if the
    // limit passes first. The predicate form also covers spurious wakeups.
    bool WaitUntilNone(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(lock_);
        return changed_.wait_for(lock, limit, [this] { return count_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int count_ = 0;
};

// The state of one running request. It keeps its HttpAccess alive until the
// transport reports the request closed, because notifications may still come.
class HttpAccess::sRequsetContext : public SmartPointer::SharedObject {
public:
    // The owner's URL, buffer size and partial-content flag are copied here, so changing them on
    // the owner does not affect a request already running.
    sRequsetContext(HttpAccess* access, std::unique_ptr<platform::http::Request> request)
        : access_(access), request_(std::move(request)), url_(access->url_),
          buffer_(access->bufferSize_), contentLength_(0), partialContent_(access->partialContent_)
    {
    }

    platform::http::Request& Request() { return *request_; }

    // Each event advances the request by one step. A ReadComplete always asks for more data, and a
    // DataAvailable of zero ends the body. Errors and the closing notification end the request.
    void OnNotification(const Notification& notification)
    {
        switch (notification.event) {
        case Event::SendRequestComplete:
            Step(request_->ReceiveResponse());
            break;
        case Event::HeadersAvailable:
            OnHeaders();
            break;
        case Event::DataAvailable:
            OnDataAvailable(notification.bytes);
            break;
        case Event::ReadComplete:
            OnReadComplete(notification.bytes);
            break;
        case Event::RequestError:
            Finish(ErrorRecord(notification.error));
            break;
        case Event::HandleClosing:
            OnClosing();
            break;
        }
    }

private:
    // The url pointer refers to this context's own copy, so it stays valid as long as the context
    // lives.
    AccessInfo Record(int32_t type, int64_t value = 0) const
    {
        AccessInfo record;
        record.type = type;
        record.url = url_.c_str();
        record.value = value;
        return record;
    }

    // An error page longer than the body limit is still the status it is.
    AccessInfo ErrorRecord(int error) const
    {
        // Only the too-large error keeps the status. For example, too large with status 404 gives
        // a kHttpStatus record of 404, while too large with status 200 gives a kError record
        // carrying the error number.
        const int status = error == platform::http::kErrorResponseTooLarge ? request_->StatusCode() : 0;
        if (status != 0 && !Accepted(status))
            return Record(AccessInfo::kHttpStatus, status);
        return Record(AccessInfo::kError, error);
    }

    // A 206 counts only when partial content was asked for. Otherwise OnHeaders reports it as a
    // refused status.
    bool Accepted(int status) const
    {
        return status == 200 || status == 201 || (status == 206 && partialContent_);
    }

    // A transport call that fails inside the request ends it with type 5.
    void Step(bool succeeded)
    {
        if (!succeeded)
            Finish(Record(AccessInfo::kError, platform::LastError()));
    }

    // Nothing is delivered here. Closing the request leads to HandleClosing, which delivers the
    // stored record once, unless the request was aborted.
    void Finish(const AccessInfo& record)
    {
        final_ = record;
        finished_ = true;
        request_->Close();
    }

    void OnHeaders()
    {
        const int status = request_->StatusCode();
        if (!Accepted(status)) {
            Finish(Record(AccessInfo::kHttpStatus, status));
            return;
        }
        // A missing Content-Length becomes 0, and the data records carry this number as their
        // value.
        contentLength_ = static_cast<int64_t>(request_->ContentLength().value_or(0));
        if (partialContent_) {
            // The headers record is sent only in partial-content mode, so the owner can check the
            // range before any body byte arrives.
            access_->Deliver(Record(AccessInfo::kHeaders, status));
            // The owner may have stopped the request on seeing them.
            if (aborted_)
                return;
        }
        Step(request_->QueryDataAvailable());
    }

    void OnDataAvailable(uint64_t available)
    {
        // The buffer is passed on only when completely full, at the start of the next round. For
        // example, with 65536 bytes, reads of 40000 and 25536 fill it, and the next DataAvailable
        // delivers kBufferFull with size 65536 and then starts over at 0. The empty check keeps a
        // zero-size buffer from being reported full on every round.
        if (inBuffer_ == buffer_.size() && !buffer_.empty()) {
            AccessInfo full = Record(AccessInfo::kBufferFull, contentLength_);
            full.size = static_cast<int64_t>(inBuffer_);
            full.total = total_;
            full.data = buffer_.data();
            access_->Deliver(full);
            inBuffer_ = 0;
        }
        // The rest of the buffer, possibly empty, becomes the completed record, which is delivered
        // when the request closes.
        if (available == 0) {
            AccessInfo done = Record(AccessInfo::kCompleted, contentLength_);
            done.size = static_cast<int64_t>(inBuffer_);
            done.total = total_;
            done.data = buffer_.data();
            Finish(done);
            return;
        }
        // Never ask for more than the free part of the buffer; the rest comes
        // in the next round.
        const uint64_t want = std::min<uint64_t>(available, buffer_.size() - inBuffer_);
        Step(request_->ReadData(buffer_.data() + inBuffer_, want));
    }

    void OnReadComplete(uint64_t bytes)
    {
        // inBuffer_ counts the bytes waiting in the buffer, and total_ counts all bytes this
        // request has read.
        inBuffer_ += bytes;
        total_ += static_cast<int64_t>(bytes);
        AccessInfo read = Record(AccessInfo::kReadCompleted, contentLength_);
        read.size = static_cast<int64_t>(bytes);
        read.total = total_;
        // This record carries only counts, no data pointer; the bytes are passed on later with
        // kBufferFull or kCompleted.
        access_->Deliver(read);
        Step(request_->QueryDataAvailable());
    }

    // The last notification: from here on nothing refers to this context or
    // its HttpAccess, so both may go once the final record is delivered.
    void OnClosing()
    {
        // Copied first, because releasing self_ may destroy this context together with its open_
        // member.
        const std::shared_ptr<OpenRequests> open = open_;
        {
            // These locals release the context and the owner when the block ends, so nothing after
            // the block may touch a member.
            SharedPtr<sRequsetContext> self(std::move(self_));
            SharedPtr<HttpAccess> access(std::move(keepAlive_));
            // An aborted request delivers nothing when it closes, even one that had already
            // finished.
            if (finished_ && !aborted_)
                access->Deliver(final_);
        }
        // Only after letting go, so that a waiting owner's release is the last.
        open->Closed();
    }

    friend class HttpAccess;
    // A raw pointer, kept valid by keepAlive_ for an asynchronous request and by the owner's
    // context_ for a synchronous one.
    HttpAccess* access_;
    // Held from the start of an asynchronous request until it has closed.
    SharedPtr<sRequsetContext> self_;
    SharedPtr<HttpAccess> keepAlive_;
    std::shared_ptr<OpenRequests> open_;
    std::unique_ptr<platform::http::Request> request_;
    std::string url_;
    std::vector<unsigned char> buffer_;
    size_t inBuffer_ = 0;
    int64_t total_ = 0;
    int64_t contentLength_;
    const bool partialContent_;
    bool finished_ = false;
    // Atomic because Abort writes it while OnHeaders and OnClosing read it, possibly on different
    // threads.
    std::atomic<bool> aborted_{false};
    AccessInfo final_;
};

HttpAccess::HttpAccess(SharedPtr<HttpSession> session, const std::string& url, uint32_t bufferSize)
    : session_(std::move(session)), bufferSize_(bufferSize), open_(std::make_shared<OpenRequests>())
{
    // Going through SetUrl applies the length cap.
    SetUrl(url);
}

HttpAccess::~HttpAccess()
{
    // In a synchronous session, only this or the next Start closes the last request.
    if (context_)
        context_->Request().Close();
}

void HttpAccess::SetUrl(const std::string& url)
{
    // A URL longer than kMaxUrlLength is cut, not refused.
    url_ = url.substr(0, kMaxUrlLength);
}

void HttpAccess::SetCallback(Callback callback)
{
    // This takes the same lock as Deliver, so replacing the callback waits for a delivery in
    // progress. Once it returns, the old callback is never called again.
    Threadings::ScopedLock guard(lock_);
    callback_ = std::move(callback);
}

void HttpAccess::Abort()
{
    if (context_) {
        // Set before Close, so that the closing notification delivers no final record.
        context_->aborted_ = true;
        context_->Request().Close();
    }
}

bool HttpAccess::WaitUntilClosed(std::chrono::milliseconds limit)
{
    return open_->WaitUntilNone(limit);
}

void HttpAccess::SetHeaders(const std::string& headers)
{
    headers_ = headers;
}

void HttpAccess::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs)
{
    // Only the four phase timeouts change; the total timeout is kept.
    timeouts_ = {resolveMs, connectMs, sendMs, receiveMs, timeouts_.totalMs};
}

void HttpAccess::Deliver(const AccessInfo& record)
{
    Threadings::ScopedLock guard(lock_);
    if (callback_)
        callback_(record);
}

// Replaces the whole previous record and always returns false, so callers can return it directly.
bool HttpAccess::RecordFailure(int error)
{
    record_ = AccessInfo();
    record_.type = AccessInfo::kError;
    record_.url = url_.c_str();
    record_.value = error;
    return false;
}

bool HttpAccess::Get()
{
    return Start(false);
}

bool HttpAccess::Post(const std::string& text)
{
    // A body longer than kMaxBodyLength is cut.
    body_ = text.substr(0, kMaxBodyLength);
    return Start(true);
}

bool HttpAccess::Start(bool post)
{
    // An empty URL fails without recording anything, so LastRecord still describes the previous
    // attempt.
    if (url_.empty())
        return false;
    post_ = post;
    const auto parts = platform::CrackUrl(url_);
    if (!parts)
        return RecordFailure(platform::http::kErrorInvalidUrl);

    // A new server needs a new connection; the same one keeps the session's
    // open connection in use.
    if (!connection_ || connection_->Host() != parts->host || connection_->Port() != parts->port ||
        connection_->IsSecure() != parts->secure())
        connection_ = std::make_unique<platform::http::Connection>(session_->Transport(), parts->secure(),
                                                                    parts->host, parts->port);

    // A previous asynchronous context keeps itself alive until its closing notification, so only
    // this Close ends it.
    if (context_)
        context_->Request().Close();
    auto request =
        std::make_unique<platform::http::Request>(*connection_, post ? "POST" : "GET", parts->pathAndQuery);
    request->SetTimeouts(timeouts_);
    if (bodyLimit_)
        request->SetBodyLimit(*bodyLimit_);

    // A header string of a single character counts as no headers.
    const bool extraHeaders = headers_.size() > 1;
    const bool async = session_->IsAsynchronous();
    // A synchronous GET goes out without headers, as it always did.
    if (post)
        request->AddHeaders(extraHeaders ? headers_ : kFormContentType);
    else if (extraHeaders && async)
        request->AddHeaders(headers_);

    // In a synchronous session, this releases the previous context.
    context_ = SharedPtr<sRequsetContext>(new sRequsetContext(this, std::move(request)));
    platform::http::Request& transport = context_->Request();
    if (async) {
        // The self-reference and keepAlive_ keep both objects alive after the owner lets go, until
        // OnClosing releases them.
        context_->self_ = context_;
        context_->keepAlive_ = SharedPtr<HttpAccess>(this);
        context_->open_ = open_;
        // Counted before Send, so that a failed Send, whose closing notification calls Closed,
        // leaves the count balanced.
        open_->Opened();
        sRequsetContext* context = context_.Get();
        // A raw pointer is enough, because self_ holds the context until its last notification.
        transport.SetCallback([context](const Notification& n) { context->OnNotification(n); });
    }
    record_ = AccessInfo();
    if (!transport.Send(post ? body_ : std::string())) {
        const int error = platform::LastError();
        transport.Close();  // its closing notification releases the context
        return RecordFailure(error);
    }
    // Only the synchronous path reads the response here; the asynchronous one does it on
    // SendRequestComplete.
    if (!async && !transport.ReceiveResponse()) {
        const int error = platform::LastError();
        // An error page longer than the body limit is still the status it is:
        // the headers are there for the caller to read.
        const int status = error == platform::http::kErrorResponseTooLarge ? transport.StatusCode() : 0;
        // A too-large answer with a refused status counts as started, so the caller can read that
        // status. For example, a too-large 404 returns true, while a too-large 200 records the
        // error. A 206 is never accepted here.
        if (status != 0 && status != 200 && status != 201)
            return true;
        return RecordFailure(error);
    }
    return true;
}

bool HttpAccess::GetStatusCode(int* status)
{
    // Each getter records kErrorIncorrectHandleState when no request was ever started.
    if (!context_)
        return RecordFailure(platform::http::kErrorIncorrectHandleState);
    *status = context_->Request().StatusCode();
    return true;
}

bool HttpAccess::GetContentLength(uint64_t* length)
{
    if (!context_)
        return RecordFailure(platform::http::kErrorIncorrectHandleState);
    const auto value = context_->Request().ContentLength();
    // A missing Content-Length fails here, unlike on the asynchronous path, where it becomes 0.
    if (!value)
        return RecordFailure(platform::http::kErrorInvalidServerResponse);
    *length = *value;
    return true;
}

bool HttpAccess::GetRawHeaders(std::string* headers)
{
    if (!context_)
        return RecordFailure(platform::http::kErrorIncorrectHandleState);
    *headers = context_->Request().RawHeaders();
    return true;
}

bool HttpAccess::QueryDataAvailable(uint64_t* available)
{
    if (!context_ || !context_->Request().QueryDataAvailable(available))
        return RecordFailure(context_ ? platform::LastError() : platform::http::kErrorIncorrectHandleState);
    return true;
}

bool HttpAccess::ReadData(void* buffer, uint64_t length, uint64_t* read)
{
    if (!context_ || !context_->Request().ReadData(buffer, length, read))
        return RecordFailure(context_ ? platform::LastError() : platform::http::kErrorIncorrectHandleState);
    return true;
}

}  // namespace Mirev::Http
