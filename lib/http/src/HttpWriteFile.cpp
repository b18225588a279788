#include "http/HttpWriteFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/ConfinedPath.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/HttpErrors.h"

namespace Mirev::Http {

using SmartPointer::SharedPtr;

namespace {

// A crash loses at most this much of a resumable download; each record
// costs a flush.
constexpr uint64_t kRecordEvery = 16u << 20;

// How long a destroyed download waits for the transport to let go of it.
constexpr std::chrono::seconds kCloseWait{5};

// The value of the first `name:` line of raw response headers.
std::optional<std::string> HeaderValue(const std::string& headers, const std::string& name)
{
    for (size_t start = 0; start < headers.size();) {
        size_t end = headers.find("\r\n", start);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(start, end - start);
        start = end + 2;
        const auto colon = line.find(':');
        if (colon != name.size() || !std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        const auto first = line.find_first_not_of(" \t", colon + 1);
        const auto last = line.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    }
    return std::nullopt;
}

// What If-Range may carry: a strong ETag, else the date, else nothing.
std::string ValidatorOf(const std::string& headers)
{
    const auto etag = HeaderValue(headers, "ETag");
    if (etag && !etag->empty() && etag->rfind("W/", 0) != 0)
        return *etag;
    return HeaderValue(headers, "Last-Modified").value_or("");
}

// The first byte of a 206 answer ("Content-Range: bytes N-M/T").
std::optional<uint64_t> RangeStart(const std::string& headers)
{
    const auto range = HeaderValue(headers, "Content-Range");
    if (!range || range->rfind("bytes ", 0) != 0)
        return std::nullopt;
    uint64_t first = 0;
    const char* begin = range->data() + 6;
    const auto [end, error] = std::from_chars(begin, range->data() + range->size(), first);
    if (error != std::errc() || end == begin || *end != '-')
        return std::nullopt;
    return first;
}

}  // namespace

HttpWriteFile::HttpWriteFile(SharedPtr<HttpSession> session) : session_(std::move(session)) {}

HttpWriteFile::HttpWriteFile(SharedPtr<HttpSession> session, const std::string& url, const std::string& path)
    : session_(std::move(session))
{
    SetUrlAndPath(url, path);
}

HttpWriteFile::~HttpWriteFile()
{
    // A request still running must not call back into a destroyed object,
    // nor go on fetching for nobody.
    Stop();
    // The transport lets go of it a moment later; a program that exits next
    // must not leave it half torn down. Bounded, as an owner destroyed on
    // another request's callback thread could otherwise hold that thread up.
    if (access_)
        access_->WaitUntilClosed(kCloseWait);
    Abandon();
}

void HttpWriteFile::Stop()
{
    if (access_) {
        access_->SetCallback({});
        access_->Abort();
    }
}

void HttpWriteFile::SetUrlAndPath(const std::string& url, const std::string& path)
{
    url_ = url.substr(0, kMaxUrlLength);
    path_ = path.substr(0, kMaxPathLength);
    // The caller's folder is trusted; only the name itself is confined.
    root_ = platform::DirectoryOf(path_);
    if (root_.empty() && !path_.empty() && platform::IsPathSeparator(path_.front()))
        root_ = "/";
    relative_ = platform::FileNameOf(path_);
}

void HttpWriteFile::SetUrlAndPathBeneath(const std::string& url, const std::string& root, const std::string& relative)
{
    url_ = url.substr(0, kMaxUrlLength);
    path_ = platform::JoinPath(root, relative).substr(0, kMaxPathLength);
    root_ = root;
    relative_ = relative;
}

std::string HttpWriteFile::TemporaryPath() const
{
    return temporary_.empty() ? std::string() : platform::JoinPath(root_, temporary_);
}

void HttpWriteFile::RemoveTemporary()
{
    if (partial_ && !temporary_.empty())
        PartialRecord::Remove(root_, relative_);
    else if (!temporary_.empty())
        platform::RemoveBeneath(root_, temporary_);
    temporary_.clear();
}

void HttpWriteFile::SetResumable(uint64_t size, const std::string& digest)
{
    resumeFor_ = PartialRecord{size, digest, {}, 0};
}

// The record only ever claims flushed bytes, so a crash right after it
// still finds them all on the disk.
void HttpWriteFile::SaveProgress()
{
    if (!partial_ || !file_.IsOpen() || written_ == kept_.bytes || !file_.Flush())
        return;
    PartialRecord record = kept_;
    record.bytes = written_;
    if (record.Save(root_, relative_))
        kept_ = record;
}

// A failed or stopped download: a resumable one stays for the next
// attempt, any other goes.
void HttpWriteFile::Abandon()
{
    if (!partial_ || temporary_.empty()) {
        Discard();
        return;
    }
    SaveProgress();
    CloseFile();
    temporary_.clear();
}

void HttpWriteFile::Discard()
{
    CloseFile();
    RemoveTemporary();
}

bool HttpWriteFile::CommitFile()
{
    // The data must be on disk before the name points at it, or a power cut
    // can leave the right size with zeroed content.
    const bool ok = file_.IsOpen() && file_.Flush() &&
                    platform::RenameBeneath(root_, temporary_, relative_);
    if (!ok) {
        errorCode_ = platform::LastError();
        Discard();
        return false;
    }
    CloseFile();
    if (partial_)
        platform::RemoveBeneath(root_, PartialRecord::RecordName(relative_));
    temporary_.clear();
    return true;
}

bool HttpWriteFile::Commit()
{
    return CommitFile();
}

void HttpWriteFile::SetCallback(Callback callback)
{
    callback_ = std::move(callback);
}

void HttpWriteFile::EnableMD5()
{
    if (!md5_)
        md5_ = std::make_unique<Crypt::BackgroundMD5>();
}

std::optional<std::string> HttpWriteFile::GetMD5Text() const
{
    if (!md5_ || md5Text_.empty())
        return std::nullopt;
    return md5Text_;
}

void HttpWriteFile::SetTag(const char* text, size_t length)
{
    std::memset(tag_, 0, sizeof tag_);
    std::memcpy(tag_, text, std::min(length, sizeof tag_ - 1));
}

void HttpWriteFile::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs)
{
    timeouts_ = {resolveMs, connectMs, sendMs, receiveMs, timeouts_.totalMs};
}

bool HttpWriteFile::PrepareFile()
{
    CloseFile();
    RemoveTemporary();
    if (!root_.empty())
        platform::CreateDirectories(root_);
    const std::string folder = platform::DirectoryOf(relative_);
    if (!folder.empty())
        platform::CreateDirectoriesBeneath(root_, folder);
    written_ = 0;
    offset_ = 0;
    partial_ = false;
    if (md5_)
        md5_->Init();
    md5Text_.clear();
    errorCode_ = 0;
    // Synchronous GETs carry no Range header.
    if (resumeFor_ && session_->IsAsynchronous())
        return PreparePartial();
    temporary_ = platform::TemporaryNameFor(relative_);
    file_ = platform::OpenBeneath(root_, temporary_, platform::File::Mode::CreateTruncate);
    if (!file_.IsOpen()) {
        temporary_.clear();
        return false;
    }
    return true;
}

bool HttpWriteFile::PreparePartial()
{
    temporary_ = PartialRecord::PartialName(relative_);
    file_ = platform::OpenBeneath(root_, temporary_, platform::File::Mode::ReadWriteCreate);
    if (!file_.IsOpen()) {
        temporary_.clear();
        return false;
    }
    partial_ = true;
    kept_ = *resumeFor_;
    const auto record = PartialRecord::Load(root_, relative_);
    const auto onDisk = file_.Size();
    if (record && onDisk && record->Continues(kept_.size, kept_.digest, *onDisk) && ReadBack(record->bytes)) {
        kept_ = *record;
        offset_ = written_ = record->bytes;
    } else if (md5_) {
        md5_->Init();
    }
    // A stale record must not describe new bytes, and bytes past the record
    // were never flushed, so they prove nothing.
    if (offset_ == 0)
        platform::RemoveBeneath(root_, PartialRecord::RecordName(relative_));
    if (!file_.Resize(offset_)) {
        Discard();
        return false;
    }
    return true;
}

// The whole file is verified, so the kept part goes into the digest first.
bool HttpWriteFile::ReadBack(uint64_t bytes)
{
    if (!md5_)
        return true;
    std::vector<unsigned char> buffer(1 << 20);
    for (uint64_t at = 0; at < bytes;) {
        const int64_t n = file_.ReadAt(buffer.data(), std::min<uint64_t>(buffer.size(), bytes - at), at);
        if (n <= 0)
            return false;
        md5_->Update(buffer.data(), static_cast<size_t>(n));
        at += static_cast<uint64_t>(n);
    }
    return true;
}

std::string HttpWriteFile::RangeHeaders() const
{
    std::string lines = "Range: bytes=" + std::to_string(offset_) + "-";
    if (!kept_.validator.empty())
        lines += "\r\nIf-Range: " + kept_.validator;
    return lines;
}

// Closing keeps the temporary file: Commit or Discard decide about it.
void HttpWriteFile::CloseFile()
{
    file_.Close();
}

bool HttpWriteFile::Start()
{
    startFailedOnFile_ = false;
    if (!PrepareFile()) {
        startFailedOnFile_ = true;
        errorCode_ = platform::LastError();
        Discard();
        state_ = session_->IsAsynchronous() ? kIdle : kFailed;
        return false;
    }
    if (access_) {
        access_->SetCallback({});
        access_->Abort();
    }
    access_ = SharedPtr<HttpAccess>(new HttpAccess(session_, url_, kBufferSize));
    access_->SetTimeouts(timeouts_.resolveMs, timeouts_.connectMs, timeouts_.sendMs, timeouts_.receiveMs);
    access_->SetDeadline(timeouts_.totalMs);
    if (bodyLimit_)
        access_->SetBodyLimit(*bodyLimit_);
    if (partial_) {
        access_->SetPartialContent(true);
        if (offset_ > 0)
            access_->SetHeaders(RangeHeaders());
    }

    if (!session_->IsAsynchronous())
        return StartSynchronous();

    access_->SetCallback(Algorithm::Bind(&HttpWriteFile::OnAccess, this));
    state_ = kRunning;
    if (!access_->Get()) {
        errorCode_ = access_->LastRecord().value;
        access_->SetCallback({});
        Abandon();
        state_ = kIdle;
        return false;
    }
    return true;
}

bool HttpWriteFile::StartSynchronous()
{
    auto fail = [this](int state) {
        errorCode_ = access_->LastRecord().value;
        Discard();
        state_ = state;
        return false;
    };
    if (!access_->Get())
        return fail(kIdle);
    state_ = kRunning;

    int status = 0;
    if (!access_->GetStatusCode(&status))
        return fail(kFailed);
    if (status != 200) {
        errorCode_ = status;
        Discard();
        state_ = kFinished;
        return false;
    }

    std::vector<unsigned char> buffer(kBufferSize);
    size_t gathered = 0;
    for (;;) {
        uint64_t available = 0;
        if (!access_->QueryDataAvailable(&available))
            return fail(kFailed);
        if (gathered + available > kBufferSize - 1 || available == 0) {
            if (!WriteChunk(buffer.data(), static_cast<int64_t>(gathered))) {
                Discard();
                state_ = kFailed;
                return false;
            }
            gathered = 0;
        }
        if (available == 0)
            break;
        uint64_t read = 0;
        const uint64_t want = std::min<uint64_t>(available, kBufferSize - gathered);
        if (!access_->ReadData(buffer.data() + gathered, want, &read))
            return fail(kFailed);
        gathered += read;
    }
    if (md5_)
        md5Text_ = Crypt::MD5::DigestText(md5_->Final());
    // With the owner committing, the file stays open for Commit's flush.
    if (!commitByOwner_ && !CommitFile()) {
        // A local failure: the transport's number stays 0 for the caller.
        errorCode_ = 0;
        state_ = kFailed;
        return false;
    }
    state_ = kFinished;
    return true;
}

bool HttpWriteFile::WriteChunk(const void* data, int64_t size)
{
    if (size <= 0)
        return file_.IsOpen();
    if (!file_.IsOpen() || !file_.WriteAt(data, static_cast<uint64_t>(size), written_))
        return false;
    written_ += static_cast<uint64_t>(size);
    if (md5_)
        md5_->Update(data, static_cast<size_t>(size));
    return true;
}

void HttpWriteFile::Report(int32_t type, const AccessInfo& from)
{
    WriteInfo info;
    info.type = type;
    info.path = path_.c_str();
    // A resumed download counts the kept bytes as received.
    const bool data = type == WriteInfo::kData || type == WriteInfo::kBufferWritten || type == WriteInfo::kCompleted;
    info.size = from.size;
    info.total = from.total + (data ? static_cast<int64_t>(offset_) : 0);
    info.value = from.value + (data && from.value > 0 ? static_cast<int64_t>(offset_) : 0);
    info.source = this;
    std::memcpy(info.tag, tag_, sizeof tag_);
    info.userValue = userValue_;
    callback_(info);
}

void HttpWriteFile::FailWrite(const AccessInfo& info)
{
    // The system's reason says more than the length.
    FailTransfer(WriteInfo::kWriteFailed, platform::LastError(), true, info);
}

void HttpWriteFile::FailTransfer(int32_t type, int64_t value, bool keep, const AccessInfo& info)
{
    errorCode_ = value;
    if (keep)
        Abandon();
    else
        Discard();
    state_ = kFailed;
    // The rest of the body has nowhere to go.
    access_->Abort();
    AccessInfo failure = info;
    failure.value = value;
    Report(type, failure);
}

void HttpWriteFile::OnHeaders(const AccessInfo& info)
{
    std::string headers;
    access_->GetRawHeaders(&headers);
    if (info.value == 206) {
        // Bytes for another place would corrupt the file.
        if (offset_ == 0 || RangeStart(headers) != offset_) {
            FailTransfer(WriteInfo::kError, platform::http::kErrorInvalidServerResponse, false, info);
            return;
        }
    } else if (offset_ > 0) {
        // The whole file follows (it changed, or ranges are not served).
        platform::RemoveBeneath(root_, PartialRecord::RecordName(relative_));
        kept_.bytes = 0;
        offset_ = written_ = 0;
        if (md5_)
            md5_->Init();
        if (!file_.Resize(0)) {
            FailWrite(info);
            return;
        }
    }
    if (const std::string validator = ValidatorOf(headers); !validator.empty() || info.value != 206)
        kept_.validator = validator;
}

int HttpWriteFile::OnAccess(AccessInfo info)
{
    if (state_ != kRunning)
        return 0;
    // The transport bounds a whole answer; a part is bounded here.
    const bool tooLarge = (info.type == AccessInfo::kBufferFull || info.type == AccessInfo::kCompleted) &&
                          bodyLimit_ && written_ + static_cast<uint64_t>(info.size) > *bodyLimit_;
    if (tooLarge) {
        FailTransfer(WriteInfo::kError, platform::http::kErrorResponseTooLarge, false, info);
        return 0;
    }
    switch (info.type) {
    case AccessInfo::kHeaders:
        OnHeaders(info);
        break;
    case AccessInfo::kReadCompleted:
        Report(WriteInfo::kData, info);
        break;
    case AccessInfo::kBufferFull:
        if (!WriteChunk(info.data, info.size)) {
            FailWrite(info);
            break;
        }
        if (partial_ && written_ - kept_.bytes >= kRecordEvery)
            SaveProgress();
        Report(WriteInfo::kBufferWritten, info);
        break;
    case AccessInfo::kCompleted:
        if (!WriteChunk(info.data, info.size)) {
            FailWrite(info);
            break;
        }
        if (md5_)
            md5Text_ = Crypt::MD5::DigestText(md5_->Final());
        if (!commitByOwner_ && !CommitFile()) {
            state_ = kFailed;
            AccessInfo failure = info;
            failure.value = errorCode_;
            Report(WriteInfo::kWriteFailed, failure);
            break;
        }
        errorCode_ = info.value;
        state_ = kFinished;
        Report(WriteInfo::kCompleted, info);
        break;
    case AccessInfo::kHttpStatus:
    case AccessInfo::kError:
        // A kept part the server cannot continue is of no use.
        if (info.type == AccessInfo::kHttpStatus && info.value == 416)
            Discard();
        else
            Abandon();
        errorCode_ = info.value;
        state_ = kFailed;
        Report(info.type == AccessInfo::kHttpStatus ? WriteInfo::kHttpStatus : WriteInfo::kError, info);
        break;
    }
    return 0;
}

}  // namespace Mirev::Http
