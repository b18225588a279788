#include "patch/PatchHttpDownload.h"

#include <algorithm>
#include <cctype>

#include "patch/PatchHttpDownloadParallel.h"
#include "patch/PatchPaths.h"
#include "patch/RetryPause.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HttpErrors.h"
#include "platform/Url.h"

namespace Vorn {

using platform::http::Event;
using platform::http::Notification;

namespace {

// The value of the first header line called `name` (lower case), trimmed.
std::string HeaderValue(const std::string& headers, const std::string& name)
{
    for (size_t at = 0; at < headers.size();) {
        size_t end = headers.find('\n', at);
        if (end == std::string::npos)
            end = headers.size();
        std::string line = headers.substr(at, end - at);
        at = end + 1;
        if (line.size() <= name.size() || line[name.size()] != ':')
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
        if (!same)
            continue;
        const size_t first = line.find_first_not_of(" \t", name.size() + 1);
        const size_t last = line.find_last_not_of(" \t\r");
        return first == std::string::npos || last < first ? std::string() : line.substr(first, last - first + 1);
    }
    return {};
}

}  // namespace

int32_t TransferCodeForRequestError(int error)
{
    using namespace platform::http;
    switch (error) {
    case kErrorNotEnoughMemory: return 41;
    case kErrorInvalidParameter: return 42;
    case kErrorTimeout: return 39;
    case kErrorInternalError: return 31;
    case kErrorInvalidUrl: return 32;
    case kErrorUnrecognizedScheme: return 40;
    case kErrorNameNotResolved: return 34;
    case kErrorShutdown: return 38;
    case kErrorLoginFailure: return 33;
    case kErrorOperationCancelled: return 35;
    case kErrorIncorrectHandleType: return 30;
    case kErrorIncorrectHandleState: return 29;
    case kErrorCannotConnect: return 26;
    case kErrorConnectionError: return 28;
    case kErrorResendRequest: return 43;
    case kErrorClientAuthCertNeeded: return 27;
    case kErrorSecureFailure: return 37;
    case kErrorChunkedEncodingHeaderSizeOverflow: return 36;
    default: return kUnknownRequestError;
    }
}

PatchHttpDownload::PatchHttpDownload(const HttpConnect& connect, const PatchEntry& entry, bool md5)
    : connect_(connect), entry_(entry), digest_(md5)
{
}

PatchHttpDownload::~PatchHttpDownload()
{
    if (!request_)
        return;
    request_->Close();
    std::unique_lock lock(lock_);
    condition_.Wait(lock, [this] { return closed_; });
}

void PatchHttpDownload::SetRange(int64_t first, int64_t last, std::shared_ptr<Writer> writer,
                                 PatchHttpDownloadParallel* parent)
{
    wholeFile_ = first == 0 && last + 1 == entry_.size;
    if (!wholeFile_)
        extraHeader_ = "Range: bytes=" + std::to_string(first) + "-" + std::to_string(last);
    bodyLimit_ = last >= first ? static_cast<uint64_t>(last - first + 1) : 0;
    exactSize_ = true;
    writer_ = std::move(writer);
    position_ = static_cast<uint64_t>(first);
    parent_ = parent;
}

void PatchHttpDownload::SetIfRange(const std::string& validator)
{
    ifRange_ = validator;
    if (!ifRange_.empty() && !extraHeader_.empty())
        extraHeader_ += "\r\nIf-Range: " + ifRange_;
}

void PatchHttpDownload::HoldToEntrySize()
{
    bodyLimit_ = static_cast<uint64_t>(std::max(entry_.size, 0));
    exactSize_ = true;
}

void PatchHttpDownload::StartToFile(const std::string& baseDirectory, const std::string& baseUrl)
{
    state_ = kRunning;
    if (!writer_) {
        const std::string name = fileName_.empty() ? TemporaryName(entry_) : fileName_;
        path_ = platform::JoinPath(baseDirectory, name);
        writer_ = Writer::Create(baseDirectory, name);
        if (!writer_) {
            systemError_ = platform::LastError();
            Finish(kFileNotWritten);
            return;
        }
    }
    Send(baseUrl);
}

void PatchHttpDownload::StartWithoutFile(const std::string& baseUrl)
{
    state_ = kRunning;
    Send(baseUrl);
}

void PatchHttpDownload::Send(const std::string& baseUrl)
{
    // Clearing a full buffer for a body of a few kilobytes costs more than
    // fetching it; one byte over the body lets it arrive in a single write.
    const uint64_t expected = exactSize_ ? *bodyLimit_ : static_cast<uint64_t>(std::max(entry_.size, 0));
    buffer_.assign(expected > 0 ? static_cast<size_t>(std::min<uint64_t>(bufferSize_, expected + 1)) : bufferSize_, 0);
    fill_ = 0;
    received_ = 0;
    digest_.Reset();
    const auto url = platform::CrackUrl(EntryUrl(baseUrl, baseUrl, entry_));
    if (!url) {
        Finish(kBadUrlOrOptions);
        return;
    }
    connection_ = connect_.ConnectionFor(*url);
    if (!connection_) {
        Finish(kNoConnection);
        return;
    }
    request_ = std::make_unique<platform::http::Request>(*connection_, "GET", url->pathAndQuery);
    if (!extraHeader_.empty())
        request_->AddHeaders(extraHeader_);
    // 0 stays 0: no time-out, as the management file means it.
    request_->SetTimeouts({timeoutMs_, timeoutMs_, timeoutMs_, timeoutMs_, deadlineMs_});
    // The transport would refuse a long body before its status is known; an
    // entry's limit waits for the status, so a 404 page still reads as 404.
    if (bodyLimit_ && !exactSize_)
        request_->SetBodyLimit(*bodyLimit_);
    request_->SetCallback([this](const Notification& n) { OnNotification(n); });
    if (!request_->Send())
        Finish(kRequestNotSent);
}

void PatchHttpDownload::OnNotification(const Notification& notification)
{
    if (notification.event == Event::HandleClosing) {
        // A request closed before any final answer (a cancel) still ends here.
        if (state_ == kRunning)
            Finish(cancel_ ? kTransferCancelled : kUnknownRequestError);
        if (parent_)
            parent_->Wake();
        // Once closed_ is seen the owner may destroy this object: nothing of
        // it is touched after the lock is released.
        std::lock_guard guard(lock_);
        closed_ = true;
        condition_.Notify();
        return;
    }
    if (state_ != kRunning)
        return;
    const uint32_t written = bytesWritten_;
    if (const auto final = Handle(notification)) {
        Finish(*final);
        return;
    }
    // Waiters wait for the end, which Finish announces; a split transfer's
    // owner also follows the bytes in the file. Waking anyone for the other
    // steps of a request costs several thread switches per file.
    if (parent_ && bytesWritten_ != written)
        parent_->Wake();
}

std::optional<int32_t> PatchHttpDownload::Handle(const Notification& n)
{
    switch (n.event) {
    case Event::SendRequestComplete:
        if (!request_->ReceiveResponse())
            return kReceiveNotStarted;
        return std::nullopt;
    case Event::HeadersAvailable: {
        const int status = request_->StatusCode();
        if (status == 0)
            return kStatusNotQueried;
        // A segment must get its range; a whole file would overwrite its
        // neighbours (or, resumed, mix with the old file's bytes).
        const bool answered = status == 206 || (status == 200 && (!parent_ || wholeFile_));
        if (!answered) {
            if (const auto seconds = RetryAfterSeconds(request_->RawHeaders()))
                retryAfterSeconds_ = *seconds;
            return status;
        }
        if (const auto length = request_->ContentLength(); bodyLimit_ && length && *length > *bodyLimit_)
            return kResponseTooLarge;
        if (parent_) {
            const std::string headers = request_->RawHeaders();
            const std::string etag = HeaderValue(headers, "etag");
            const std::string modified = HeaderValue(headers, "last-modified");
            // A server that ignores If-Range still names what it sends.
            if (!ifRange_.empty() && ifRange_ != (ifRange_.front() == '"' ? etag : modified))
                return kPartialStale;
            parent_->NoteValidators(etag, modified);
        }
        if (!request_->QueryDataAvailable())
            return kQueryAfterHeadersFailed;
        return std::nullopt;
    }
    case Event::DataAvailable:
        if (n.bytes == 0) {
            if (!Flush())
                return kFileNotWritten;
            // Without a digest the size is all that tells a short body.
            if (exactSize_ && received_ != *bodyLimit_)
                return kDigestMismatch;
            if (entry_.hash[0] != '\0' && !digest_.Matches(entry_.hash))
                return kDigestMismatch;
            return kTransferSucceeded;
        }
        // Refused before they are read: nothing beyond the limit reaches the file.
        if (bodyLimit_ && received_ + n.bytes > *bodyLimit_)
            return kResponseTooLarge;
        if (fill_ + n.bytes >= buffer_.size()) {
            if (!Flush())
                return kFileNotWritten;
            if (n.bytes > buffer_.size() && !holdBufferSize_)
                buffer_.resize(n.bytes);
        }
        // The rest stays with the transport until the next read.
        requested_ = std::min<uint64_t>(n.bytes, buffer_.size() - fill_);
        if (!request_->ReadData(buffer_.data() + fill_, requested_))
            return kReadNotStarted;
        return std::nullopt;
    case Event::ReadComplete:
        if (n.bytes != requested_)
            return kShortRead;
        fill_ += n.bytes;
        received_ += n.bytes;
        if (!request_->QueryDataAvailable())
            return kQueryAfterReadFailed;
        return std::nullopt;
    case Event::RequestError:
        return TransferCodeForRequestError(n.error);
    case Event::HandleClosing:
        break;
    }
    return std::nullopt;
}

bool PatchHttpDownload::Flush()
{
    if (fill_ == 0)
        return true;
    // Only a transfer with an expected digest needs one.
    if (entry_.hash[0] != '\0')
        digest_.Update(buffer_.data(), fill_);
    if (writer_ && !writer_->WriteAt(buffer_.data(), fill_, position_)) {
        systemError_ = platform::LastError();
        return false;
    }
    position_ += fill_;
    bytesWritten_ += static_cast<uint32_t>(fill_);
    fill_ = 0;
    return true;
}

void PatchHttpDownload::Finish(int32_t code)
{
    if (cancel_)
        code = kTransferCancelled;
    const int32_t state = cancel_ ? kCancelled : (code == kTransferSucceeded ? kSucceeded : kFailed);
    if (finalized_.exchange(true))
        return;
    code_ = code;
    state_ = state;
    if (request_)
        request_->Close();
    WakeWaiters();
}

void PatchHttpDownload::WakeWaiters()
{
    {
        std::lock_guard guard(lock_);
    }
    condition_.Notify();
    if (parent_)
        parent_->Wake();
}

void PatchHttpDownload::Wait()
{
    std::unique_lock lock(lock_);
    condition_.Wait(lock, [this] { return state_ != kRunning || closed_; });
}

bool PatchHttpDownload::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(lock_);
    return condition_.WaitFor(lock, timeout, [this] { return state_ != kRunning || closed_; });
}

void PatchHttpDownload::Abort()
{
    cancel_ = true;
    // request_ is set for good once the start has returned; closing it ends
    // the transfer through its HandleClosing.
    if (request_)
        request_->Close();
    else if (state_ == kRunning)
        Finish(kTransferCancelled);
}

void PatchHttpDownload::Cancel()
{
    Abort();
    if (!request_)
        return;
    std::unique_lock lock(lock_);
    condition_.Wait(lock, [this] { return closed_; });
}

}  // namespace Vorn
