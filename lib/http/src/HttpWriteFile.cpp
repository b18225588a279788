#include "http/HttpWriteFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ConfinedPath.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace Mirev::Http {

using SmartPointer::SharedPtr;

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
    if (access_) {
        access_->SetCallback({});
        access_->Abort();
    }
    CloseFile();
    RemoveTemporary();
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
    if (!temporary_.empty())
        platform::RemoveBeneath(root_, temporary_);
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
        md5_ = std::make_unique<Crypt::MD5>();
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
    temporary_ = platform::TemporaryNameFor(relative_);
    file_ = platform::OpenBeneath(root_, temporary_, platform::File::Mode::CreateTruncate);
    written_ = 0;
    if (md5_)
        md5_->Init();
    md5Text_.clear();
    errorCode_ = 0;
    if (!file_.IsOpen()) {
        temporary_.clear();
        return false;
    }
    return true;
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

    if (!session_->IsAsynchronous())
        return StartSynchronous();

    access_->SetCallback(Algorithm::Bind(&HttpWriteFile::OnAccess, this));
    state_ = kRunning;
    if (!access_->Get()) {
        errorCode_ = access_->LastRecord().value;
        access_->SetCallback({});
        Discard();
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
    info.size = from.size;
    info.total = from.total;
    info.value = from.value;
    info.source = this;
    std::memcpy(info.tag, tag_, sizeof tag_);
    info.userValue = userValue_;
    callback_(info);
}

void HttpWriteFile::FailWrite(const AccessInfo& info)
{
    errorCode_ = platform::LastError();
    Discard();
    state_ = kFailed;
    // The rest of the body has nowhere to go.
    access_->Abort();
    AccessInfo failure = info;
    failure.value = errorCode_;  // the system's reason says more than the length
    Report(WriteInfo::kWriteFailed, failure);
}

int HttpWriteFile::OnAccess(AccessInfo info)
{
    if (state_ != kRunning)
        return 0;
    switch (info.type) {
    case AccessInfo::kReadCompleted:
        Report(WriteInfo::kData, info);
        break;
    case AccessInfo::kBufferFull:
        if (WriteChunk(info.data, info.size))
            Report(WriteInfo::kBufferWritten, info);
        else
            FailWrite(info);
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
        Discard();
        errorCode_ = info.value;
        state_ = kFailed;
        Report(info.type == AccessInfo::kHttpStatus ? WriteInfo::kHttpStatus : WriteInfo::kError, info);
        break;
    }
    return 0;
}

}  // namespace Mirev::Http
