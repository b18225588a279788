#include "http/HttpWriteFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace Mirev::Http {

using SmartPointer::SharedPtr;

namespace {

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of(platform::kPathSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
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
    // A request still running must not call back into a destroyed object.
    if (access_)
        access_->SetCallback({});
    CloseFile();
}

void HttpWriteFile::SetUrlAndPath(const std::string& url, const std::string& path)
{
    url_ = url.substr(0, kMaxUrlLength);
    path_ = path.substr(0, kMaxPathLength);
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
    const std::string directory = DirectoryOf(path_);
    if (!directory.empty())
        platform::CreateDirectories(directory);
    writer_ = SharedPtr<Stream::Win32::Win32BinaryStreamWriter>(new Stream::Win32::Win32BinaryStreamWriter(path_));
    if (md5_)
        md5_->Init();
    md5Text_.clear();
    errorCode_ = 0;
    return writer_->IsOpen();
}

void HttpWriteFile::CloseFile()
{
    if (writer_) {
        writer_->Close();
        writer_.Reset();
    }
}

bool HttpWriteFile::Start()
{
    startFailedOnFile_ = false;
    if (!PrepareFile()) {
        startFailedOnFile_ = true;
        errorCode_ = platform::LastError();
        CloseFile();
        state_ = session_->IsAsynchronous() ? kIdle : kFailed;
        return false;
    }
    if (access_)
        access_->SetCallback({});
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
        CloseFile();
        state_ = kIdle;
        return false;
    }
    return true;
}

bool HttpWriteFile::StartSynchronous()
{
    auto fail = [this](int state) {
        errorCode_ = access_->LastRecord().value;
        CloseFile();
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
        CloseFile();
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
                CloseFile();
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
    CloseFile();
    if (md5_)
        md5Text_ = Crypt::MD5::DigestText(md5_->Final());
    state_ = kFinished;
    return true;
}

bool HttpWriteFile::WriteChunk(const void* data, int64_t size)
{
    if (size <= 0)
        return writer_ != nullptr;
    if (!writer_ || writer_->WriteAll(data, static_cast<uint64_t>(size)) != Stream::kStreamDone)
        return false;
    if (md5_)
        md5_->Update(data, static_cast<size_t>(size));
    return true;
}

void HttpWriteFile::Report(int32_t type, const sAccessInfo& from)
{
    sWriteInfo info;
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

void HttpWriteFile::FailWrite(const sAccessInfo& info)
{
    CloseFile();
    state_ = kFailed;
    errorCode_ = platform::LastError();
    // The rest of the body has nowhere to go.
    access_->Abort();
    sAccessInfo failure = info;
    failure.value = errorCode_;  // the system's reason says more than the length
    Report(sWriteInfo::kWriteFailed, failure);
}

int HttpWriteFile::OnAccess(sAccessInfo info)
{
    if (state_ != kRunning)
        return 0;
    switch (info.type) {
    case sAccessInfo::kReadCompleted:
        Report(sWriteInfo::kData, info);
        break;
    case sAccessInfo::kBufferFull:
        if (WriteChunk(info.data, info.size))
            Report(sWriteInfo::kBufferWritten, info);
        else
            FailWrite(info);
        break;
    case sAccessInfo::kCompleted:
        if (WriteChunk(info.data, info.size)) {
            CloseFile();
            if (md5_)
                md5Text_ = Crypt::MD5::DigestText(md5_->Final());
            errorCode_ = info.value;
            state_ = kFinished;
            Report(sWriteInfo::kCompleted, info);
        } else {
            FailWrite(info);
        }
        break;
    case sAccessInfo::kHttpStatus:
    case sAccessInfo::kError:
        CloseFile();
        errorCode_ = info.value;
        state_ = kFailed;
        Report(info.type == sAccessInfo::kHttpStatus ? sWriteInfo::kHttpStatus : sWriteInfo::kError, info);
        break;
    }
    return 0;
}

}  // namespace Mirev::Http
