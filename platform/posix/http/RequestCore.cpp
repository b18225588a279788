/*
 * Drives one HTTP request through a curl easy handle on the TransportRuntime event thread. The
 * caller-thread methods (StartSend, the Request* steps and RequestClose) only check flags and post
 * lambdas that hold shared_from_this, so the core outlives its Request while work is pending. On
 * the event thread, curl callbacks fill pending_ and set state flags and dirty_. Service then
 * answers the one outstanding step_ once its condition holds. Answers reach the caller through
 * syncAnswers_ and WaitForAnswer in a synchronous session, or through queue_ and
 * DrainNotifications otherwise. StartSend must come first; Close may come at any time and ends
 * with HandleClosing.
 */
#include "RequestCore.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "../ErrorState.h"
#include "CurlErrors.h"
#include "ProxyResolver.h"
#include "SessionCore.h"
#include "TransportRuntime.h"
#include "platform/HttpErrors.h"

namespace platform::http::detail {
namespace {

// Received bytes wait here until the caller reads them; above this the
// transfer pauses, which bounds memory whatever the caller's pace.
constexpr size_t kPendingLimit = 2u << 20;
constexpr long kCurlBufferSize = 512 * 1024;
constexpr long kMaxRedirects = 10;

// prefix must be lowercase, since only the text side is folded. Callers keep at below text.size(),
// so the subtraction cannot wrap.
bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() - at < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i])
            return false;
    return true;
}

// The value of the first Content-Length line, if any.
std::optional<uint64_t> ParseContentLength(const std::string& headers)
{
    // Checks the start of each line: for "HTTP/1.1 200 OK\r\nContent-Length: 42\r\n" the second
    // line matches and 42 is returned.
    for (size_t at = 0; at < headers.size();) {
        const size_t end = headers.find('\n', at);
        if (StartsWithNoCase(headers, at, "content-length:")) {
            size_t p = at + std::strlen("content-length:");
            while (p < headers.size() && (headers[p] == ' ' || headers[p] == '\t'))
                ++p;
            uint64_t value = 0;
            bool digits = false;
            for (; p < headers.size() && std::isdigit(static_cast<unsigned char>(headers[p])); ++p) {
                value = value * 10 + static_cast<uint64_t>(headers[p] - '0');
                digits = true;
            }
            // The first Content-Length line decides even when it holds no digits; later lines are
            // not tried.
            return digits ? std::optional<uint64_t>(value) : std::nullopt;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::nullopt;
}

bool IsFollowedRedirect(long status, const std::string& headers)
{
    // Only these statuses with a Location line count as followed. A 304, or a 3xx without
    // Location, stays the final response.
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return false;
    for (size_t at = 0; at < headers.size();) {
        if (StartsWithNoCase(headers, at, "location:"))
            return true;
        const size_t end = headers.find('\n', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return false;
}

}  // namespace

RequestCore::RequestCore(std::shared_ptr<SessionCore> session, std::string url, std::string method)
    : session_(std::move(session)), url_(std::move(url)), method_(std::move(method))
{
}

RequestCore::~RequestCore()
{
    // A transfer never left the event thread while it ran (the runtime holds
    // a reference then), so what remains here was never added or is done.
    if (easy_)
        curl_easy_cleanup(easy_);
    // Freed after the easy handle, which refers to this list while it lives.
    if (headerList_)
        curl_slist_free_all(headerList_);
}

bool RequestCore::IsSynchronous() const
{
    return session_->mode() == Session::Mode::Synchronous;
}

void RequestCore::AddHeaders(const std::string& lines)
{
    extraHeaders_ += lines;
    // Keeps the block newline-terminated: AddHeaders("A: 1") followed by AddHeaders("B: 2") gives
    // "A: 1\r\nB: 2\r\n".
    if (!extraHeaders_.empty() && extraHeaders_.back() != '\n')
        extraHeaders_ += "\r\n";
}

bool RequestCore::StartSend(std::string body)
{
    // A request is sent only once; a second StartSend, or one after RequestClose, fails.
    if (started_ || closeRequested_) {
        platform::detail::SetLastError(kErrorIncorrectHandleState);
        return false;
    }
    started_ = true;
    body_ = std::move(body);
    // libproxy may read PAC scripts; that belongs on the caller's thread, not
    // on the event thread that serves every transfer.
    if (session_->useSystemProxy())
        proxy_ = ProxyForUrl(url_);
    auto self = shared_from_this();
    // The captured self keeps the core alive until Begin has run, even if the Request is destroyed
    // first.
    TransportRuntime::Instance().Post([self] { self->Begin(); });
    return true;
}

bool RequestCore::Post(Step step, void* buffer, uint64_t length)
{
    if (!started_ || closeRequested_) {
        platform::detail::SetLastError(kErrorIncorrectHandleState);
        return false;
    }
    auto self = shared_from_this();
    // step_ and the read target are set on the event thread, where Service answers at once if the
    // step is already satisfied. The caller's buffer must stay valid until ReadComplete arrives.
    TransportRuntime::Instance().Post([self, step, buffer, length] {
        self->step_ = step;
        self->readBuffer_ = buffer;
        self->readLength_ = length;
        self->Service();
    });
    return true;
}

bool RequestCore::RequestHeaders()
{
    return Post(Step::Headers);
}

bool RequestCore::RequestData()
{
    return Post(Step::Data);
}

bool RequestCore::RequestRead(void* buffer, uint64_t length)
{
    return Post(Step::Read, buffer, length);
}

void RequestCore::RequestClose()
{
    // exchange lets only the first call post a Close, so Request::Close followed by the destructor
    // closes once.
    if (closeRequested_.exchange(true))
        return;
    auto self = shared_from_this();
    TransportRuntime::Instance().Post([self] { self->Close(); });
}

Notification RequestCore::WaitForAnswer()
{
    std::unique_lock lock(syncLock_);
    // Blocks until Answer has queued something; answers are taken in the order they were given.
    syncReady_.wait(lock, [this] { return !syncAnswers_.empty(); });
    Notification answer = syncAnswers_.front();
    syncAnswers_.pop_front();
    return answer;
}

int RequestCore::StatusCode() const
{
    // responseLock_ guards the response fields, which OnHeader writes on the event thread while
    // the caller may read them.
    std::lock_guard guard(responseLock_);
    return status_;
}

std::optional<uint64_t> RequestCore::ContentLength() const
{
    std::lock_guard guard(responseLock_);
    return contentLength_;
}

std::string RequestCore::RawHeaders() const
{
    std::lock_guard guard(responseLock_);
    return rawHeaders_;
}

bool RequestCore::SetUpTransfer()
{
    easy_ = curl_easy_init();
    if (!easy_)
        return false;
    const bool secure = url_.rfind("https:", 0) == 0;
    curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(easy_, CURLOPT_SHARE, session_->Share());
    // Keeps curl from raising signals, which in a multithreaded process could land on any thread.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy_, CURLOPT_USERAGENT, session_->UserAgent().c_str());
    // A redirected POST would carry the password to wherever the answer
    // points; the caller sees the redirect instead.
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, FollowsRedirects() ? 1L : 0L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Never follow from https down to http.
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kCurlBufferSize);
    // 0 means no time-out; curl cannot tell resolving from connecting, so
    // either one without a limit leaves only curl's own.
    if (timeouts_.resolveMs > 0 && timeouts_.connectMs > 0)
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.resolveMs + timeouts_.connectMs));
    curl_easy_setopt(easy_, CURLOPT_PROXY, proxy_.c_str());  // "" means direct
    if (auto bundle = session_->trustBundle()) {
        // CURL_BLOB_COPY makes curl keep its own copy, so the local blob may go out of scope.
        curl_blob blob{const_cast<char*>(bundle->data()), bundle->size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    }

    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &RequestCore::OnWrite);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &RequestCore::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &RequestCore::OnProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    // Without this setting curl never calls OnProgress, so upload progress and uploadDone_ would
    // not be tracked.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    // OnPrerequest runs once the connection is ready and before the request goes out; it marks the
    // send as done.
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &RequestCore::OnPrerequest);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);

    // Caches must answer afresh, as a refresh request asks.
    headerList_ = curl_slist_append(headerList_, "Pragma: no-cache");
    headerList_ = curl_slist_append(headerList_, "Cache-Control: no-cache");
    // An empty Expect header stops curl from adding Expect: 100-continue to POST bodies and
    // waiting for the reply.
    headerList_ = curl_slist_append(headerList_, "Expect:");
    // Splits on \n and drops a trailing \r and blank lines, so "A: 1\r\n\r\nB: 2" becomes "A: 1"
    // and "B: 2".
    for (size_t at = 0; at < extraHeaders_.size();) {
        size_t end = extraHeaders_.find('\n', at);
        if (end == std::string::npos)
            end = extraHeaders_.size();
        std::string line = extraHeaders_.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            headerList_ = curl_slist_append(headerList_, line.c_str());
        at = end + 1;
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

    if (method_ == "POST") {
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        // The size is set before COPYPOSTFIELDS so that curl copies exactly body_.size() bytes,
        // embedded zero bytes included.
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, body_.c_str());
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    return true;
}

void RequestCore::Begin()
{
    // Close may already have run on the event thread, leaving nothing to start.
    if (closed_)
        return;
    // From here the outstanding step is Send, so Service answers SendRequestComplete or the
    // failure set below.
    step_ = Step::Send;
    if (!SetUpTransfer()) {
        error_ = kErrorNotEnoughMemory;
    } else if (TransportRuntime::Instance().Add(shared_from_this(), easy_)) {
        inMulti_ = true;
        begunAt_ = Clock::now();
        RestartProgressWindow();
    } else {
        error_ = kErrorInternalError;
    }
    Service();
}

void RequestCore::Answer(Notification notification)
{
    // Clearing step_ gives each posted step exactly one answer.
    step_ = Step::None;
    readBuffer_ = nullptr;
    if (IsSynchronous()) {
        {
            std::lock_guard guard(syncLock_);
            syncAnswers_.push_back(notification);
        }
        syncReady_.notify_one();
        return;
    }
    bool schedule = false;
    {
        std::lock_guard guard(queueLock_);
        queue_.push_back(notification);
        // Only the notification that finds scheduled_ false schedules a drain; later ones join the
        // queue that this drain will empty.
        schedule = !std::exchange(scheduled_, true);
    }
    if (schedule)
        TransportRuntime::Instance().Schedule(shared_from_this());
}

void RequestCore::Service()
{
    // Called whenever state may have changed; until then, dirty_ marks curl-side changes for
    // OnTick.
    dirty_ = false;
    if (closed_)
        return;
    // Success is tested before error_ in every step, so data that is already buffered is still
    // handed out after a failure.
    const Notification failure{Event::RequestError, 0, error_};
    switch (step_) {
    case Step::None:
        break;
    case Step::Send:
        if (sent_)
            Answer({Event::SendRequestComplete});
        else if (error_)
            Answer(failure);
        break;
    case Step::Headers:
        if (headersDone_)
            Answer({Event::HeadersAvailable});
        else if (error_)
            Answer(failure);
        break;
    case Step::Data:
        if (Available() > 0)
            Answer({Event::DataAvailable, Available()});
        else if (finished_)
            Answer({Event::DataAvailable, 0});
        else if (error_)
            Answer(failure);
        break;
    case Step::Read:
        // A zero-length read is answered at once with 0 bytes; otherwise n is at most what is
        // buffered.
        if (Available() > 0 || readLength_ == 0) {
            const uint64_t n = std::min<uint64_t>(readLength_, Available());
            std::memcpy(readBuffer_, pending_.data() + pendingOffset_, n);
            pendingOffset_ += n;
            if (pendingOffset_ == pending_.size()) {
                pending_.clear();
                pendingOffset_ = 0;
            }
            Answer({Event::ReadComplete, n});
            ResumeIfDrained();
        } else if (finished_) {
            Answer({Event::ReadComplete, 0});
        } else if (error_) {
            Answer(failure);
        }
        break;
    }
}

void RequestCore::ResumeIfDrained()
{
    // Resumes only once the buffer is below half the limit (1 MiB of the 2 MiB), so a reader
    // taking small pieces does not pause and resume curl on every chunk.
    if (!paused_ || !inMulti_ || Available() >= kPendingLimit / 2)
        return;
    paused_ = false;
    if (throttled_)
        return;  // the budget resumes it
    // The window restarts so that time spent paused is not charged as a stall.
    RestartProgressWindow();
    curl_easy_pause(easy_, CURLPAUSE_CONT);
}

void RequestCore::ResumeFromThrottle()
{
    if (!throttled_)
        return;
    throttled_ = false;
    if (!inMulti_ || paused_)
        return;
    // turn_ lets the chunk that curl delivers again after the pause pass without asking MayReceive
    // a second time.
    turn_ = true;
    // Time spent waiting for the budget is no fault of the server.
    RestartProgressWindow();
    curl_easy_pause(easy_, CURLPAUSE_CONT);
}

void RequestCore::Fail(int error)
{
    // Once the handle is out of the multi, Deadline returns max, so OnTick will not fail it again.
    if (inMulti_) {
        inMulti_ = false;
        TransportRuntime::Instance().Remove(easy_);
    }
    error_ = error;
    Service();
}

void RequestCore::Close()
{
    if (closed_)
        return;
    closed_ = true;
    // Cleanup happens here on the event thread, and pending_ releases its memory at once.
    if (inMulti_) {
        inMulti_ = false;
        TransportRuntime::Instance().Remove(easy_);
    }
    if (easy_) {
        curl_easy_cleanup(std::exchange(easy_, nullptr));
    }
    pending_.clear();
    pending_.shrink_to_fit();
    step_ = Step::None;
    // HandleClosing is the last answer; once a close is requested, DrainNotifications passes on
    // only this one.
    Answer({Event::HandleClosing});
}

void RequestCore::OnTransferDone(CURLcode result)
{
    inMulti_ = false;
    TransportRuntime::Instance().Remove(easy_);
    // overLimit_ wins, since curl reports the aborted write as its own error. CURLE_OK without
    // final headers counts as a bad server response.
    if (overLimit_)
        error_ = kErrorResponseTooLarge;
    else if (result == CURLE_OK && headersDone_)
        finished_ = true;
    else
        error_ = result == CURLE_OK ? kErrorInvalidServerResponse : WinHttpErrorFromCurl(result);
    Service();
}

void RequestCore::RestartProgressWindow()
{
    progressWindowStart_ = Clock::now();
    progressWindowBytes_ = 0;
}

void RequestCore::NoteProgress(uint64_t bytes)
{
    progressWindowBytes_ += bytes;
    // A window restarts once kMinimumProgressBytes have moved within it, so a transfer trickling
    // slower than that runs into the send or receive limit measured from the window start.
    if (progressWindowBytes_ >= kMinimumProgressBytes)
        RestartProgressWindow();
}

RequestCore::Clock::time_point RequestCore::Deadline() const
{
    if (!inMulti_)
        return Clock::time_point::max();
    // totalMs counts from Begin. The stall limit applies only once connected and while curl may
    // move data, and it uses receiveMs once the upload is done.
    auto deadline = Clock::time_point::max();
    if (timeouts_.totalMs > 0)
        deadline = begunAt_ + std::chrono::milliseconds(timeouts_.totalMs);
    // A paused transfer waits for its reader, not for the server.
    const int limit = uploadDone_ ? timeouts_.receiveMs : timeouts_.sendMs;
    if (connected_ && !paused_ && !throttled_ && limit > 0)
        deadline = std::min(deadline, progressWindowStart_ + std::chrono::milliseconds(limit));
    return deadline;
}

void RequestCore::OnTick(Clock::time_point now)
{
    if (now >= Deadline())
        Fail(kErrorTimeout);
    else if (dirty_)
        Service();
}

void RequestCore::DrainNotifications()
{
    // Notifications are popped under the lock but delivered outside it, so a callback may call
    // back into this request.
    for (;;) {
        Notification next;
        {
            std::lock_guard guard(queueLock_);
            if (queue_.empty()) {
                // scheduled_ is cleared under the same lock that Answer checks, so a notification
                // queued during delivery is either drained here or schedules a new drain.
                scheduled_ = false;
                return;
            }
            next = queue_.front();
            queue_.pop_front();
        }
        // After Close only the closing notification is still of interest.
        if (closeRequested_ && next.event != Event::HandleClosing)
            continue;
        if (callback_)
            callback_(next);
    }
}

size_t RequestCore::OnWrite(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<RequestCore*>(self);
    const size_t n = size * count;
    // The check comes before the chunk is added, so pending_ may exceed kPendingLimit by up to one
    // chunk.
    if (request->Available() >= kPendingLimit) {
        request->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Compacts once the consumed prefix is at least half the buffer: with 1000 bytes buffered and
    // offset 600, the first 600 are erased.
    if (request->pendingOffset_ > 0 && request->pendingOffset_ >= request->pending_.size() / 2) {
        request->pending_.erase(request->pending_.begin(),
                                request->pending_.begin() + static_cast<std::ptrdiff_t>(request->pendingOffset_));
        request->pendingOffset_ = 0;
    }
    // Still waiting for its turn at the budget.
    if (request->throttled_)
        return CURL_WRITEFUNC_PAUSE;
    auto& runtime = TransportRuntime::Instance();
    // A transfer resumed by the budget takes its held chunk on that turn.
    if (!std::exchange(request->turn_, false) && !runtime.MayReceive(request->shared_from_this())) {
        request->throttled_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    runtime.Received(n);
    request->bodyReceived_ += n;
    // The limit is checked against the total including this chunk, and a chunk that crosses the
    // limit is not stored.
    if (request->ExceedsBodyLimit(request->bodyReceived_)) {
        request->overLimit_ = true;
        return 0;  // ends the transfer with a write error
    }
    request->pending_.insert(request->pending_.end(), data, data + n);
    request->NoteProgress(n);
    request->dirty_ = true;
    return n;
}

size_t RequestCore::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* request = static_cast<RequestCore*>(self);
    const size_t n = size * count;
    const std::string line(data, n);
    request->NoteProgress(n);
    if (line.rfind("HTTP/", 0) == 0)
        request->headerLines_.clear();  // a new response begins
    request->headerLines_ += line;
    // Only the blank line ending a header block goes on to the status check.
    if (line != "\r\n" && line != "\n")
        return n;

    long status = 0;
    curl_easy_getinfo(request->easy_, CURLINFO_RESPONSE_CODE, &status);
    // Interim answers, a proxy's answer to CONNECT (the response code is
    // still 0 then) and redirects curl follows are not the response.
    if (status == 0 || status / 100 == 1 || (request->FollowsRedirects() && IsFollowedRedirect(status, request->headerLines_)))
        return n;
    {
        std::lock_guard guard(request->responseLock_);
        request->status_ = static_cast<int>(status);
        // rawHeaders_ keeps the block without its closing blank line.
        request->rawHeaders_ = request->headerLines_.substr(0, request->headerLines_.size() - line.size());
        request->contentLength_ = ParseContentLength(request->rawHeaders_);
        // No need to receive what will be refused.
        if (request->contentLength_ && request->ExceedsBodyLimit(*request->contentLength_)) {
            request->overLimit_ = true;
            return 0;
        }
    }
    // The final response's headers are in, so Service can now answer HeadersAvailable.
    request->headersDone_ = true;
    request->dirty_ = true;
    return n;
}

int RequestCore::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t uploaded)
{
    auto* request = static_cast<RequestCore*>(self);
    // Only the growth in uploaded bytes since the last call counts as progress.
    if (uploaded > request->lastUploaded_) {
        request->NoteProgress(static_cast<uint64_t>(uploaded - request->lastUploaded_));
        request->lastUploaded_ = uploaded;
    }
    // Once everything announced has been uploaded, Deadline switches from sendMs to receiveMs.
    if (!request->uploadDone_ && request->connected_ && total > 0 && uploaded >= total)
        request->uploadDone_ = true;
    return 0;
}

int RequestCore::OnPrerequest(void* self, char*, char*, int, int)
{
    auto* request = static_cast<RequestCore*>(self);
    // Acts only on the first call. For an empty body the upload counts as done at once, and sent_
    // lets Service answer SendRequestComplete.
    if (!request->connected_) {
        request->connected_ = true;
        request->uploadDone_ = request->body_.empty();
        request->sent_ = true;
        request->dirty_ = true;
        request->RestartProgressWindow();
    }
    return CURL_PREREQFUNC_OK;
}

}  // namespace platform::http::detail
