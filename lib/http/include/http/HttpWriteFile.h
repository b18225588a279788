#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Algorithm/Function.h"
#include "foundation/Crypt/BackgroundMD5.h"
#include "foundation/SmartPointer/SharedObject.h"
#include "http/AccessInfo.h"
#include "http/HttpAccess.h"
#include "http/HttpSession.h"
#include "http/PartialRecord.h"
#include "platform/File.h"

namespace Mirev::Http {

class HttpWriteFile;

// One notification of a file download.
struct WriteInfo {
    enum Type : int32_t {
        kData = 0,        // bytes arrived (numbers as in AccessInfo)
        kBufferWritten = 1,
        kCompleted = 2,   // last bytes written, file closed, digest finished
        kHttpStatus = 3,  // value: the status
        kWriteFailed = 4, // value: the system error code
        kError = 5,       // value: the WinHTTP error number
    };

    int32_t type = 0;
    const char* path = nullptr;
    int64_t size = 0;
    int64_t total = 0;
    int64_t value = 0;
    HttpWriteFile* source = nullptr;
    char tag[56] = {};
    int64_t userValue = 0;
    int32_t reserved = 0;
};

// Downloads one URL into one local file, optionally computing its MD5 on the
// way. In an asynchronous session notifications arrive on the transport's
// threads; in a synchronous session Start downloads the whole file.
//
// The bytes go to a temporary name beside the file (TemporaryPath) and only a
// complete download is flushed and renamed onto the file, so a failed one
// never touches what was there. An owner that verifies the download first
// sets SetCommitByOwner and then calls Commit or Discard after kCompleted.
//
// A resumable download (SetResumable, asynchronous sessions) goes instead to
// a stable name beside the file with a record of its flushed bytes (see
// PartialRecord). A failed, stopped or destroyed download keeps both, and
// the next Start of the same file asks only for the rest (Range, and
// If-Range when the server named a validator); the bytes on disk are read
// back into the digest, so the whole file is still verified. A server that
// answers with the whole file gets it written from the start.
class HttpWriteFile {
public:
    using Callback = Algorithm::FxnHolder1<int, WriteInfo>;

    enum State : int { kIdle = 0, kRunning = 1, kFinished = 2, kFailed = 4 };

    static constexpr uint32_t kBufferSize = 0x200000;
    static constexpr size_t kMaxUrlLength = 1023;
    static constexpr size_t kMaxPathLength = 259;

    explicit HttpWriteFile(SmartPointer::SharedPtr<HttpSession> session);
    HttpWriteFile(SmartPointer::SharedPtr<HttpSession> session, const std::string& url, const std::string& path);
    virtual ~HttpWriteFile();
    HttpWriteFile(const HttpWriteFile&) = delete;
    HttpWriteFile& operator=(const HttpWriteFile&) = delete;

    void SetUrlAndPath(const std::string& url, const std::string& path);
    // The file is root/relative, reached without following links (see
    // platform/ConfinedPath.h); `relative` uses "/".
    void SetUrlAndPathBeneath(const std::string& url, const std::string& root, const std::string& relative);
    // kCompleted then leaves the download at TemporaryPath() until Commit or
    // Discard.
    void SetCommitByOwner(bool byOwner) { commitByOwner_ = byOwner; }
    // Flushes the finished download and renames it onto Path(); false with
    // the system error code in GetErrorCode(). Discard deletes it.
    bool Commit();
    void Discard();
    std::string TemporaryPath() const;
    // Bytes of the file written by the last download, kept ones included.
    uint64_t BytesWritten() const { return written_; }
    // Bytes a resumed download took from the disk instead of the server.
    uint64_t ResumedFrom() const { return offset_; }
    void SetCallback(Callback callback);
    void EnableMD5();
    // The digest text of the last completed download, if the digest is on.
    std::optional<std::string> GetMD5Text() const;
    void SetTag(const char* text, size_t length);
    void SetUserValue(int64_t value) { userValue_ = value; }
    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    // Bounds for later downloads: the whole exchange (0: none) and the file's
    // size; a larger answer fails with kErrorResponseTooLarge.
    void SetDeadline(int totalMs) { timeouts_.totalMs = totalMs; }
    void SetBodyLimit(uint64_t maxBytes) { bodyLimit_ = maxBytes; }
    // For later downloads: the file's size and digest as the list gives
    // them; kept bytes of another size or digest are dropped.
    void SetResumable(uint64_t size, const std::string& digest);
    void SetNotResumable() { resumeFor_.reset(); }

    bool Start();
    // Stops a running download and waits for a notification in progress to
    // return; none follows. Not from the callback.
    void Stop();
    int GetState() const { return state_.load(); }
    // The value of the request's last record: HTTP status or error number.
    int64_t GetErrorCode() const { return errorCode_; }
    // Whether the last Start failed because the local file could not be made.
    bool StartFailedOnFile() const { return startFailedOnFile_; }

    const std::string& Url() const { return url_; }
    const std::string& Path() const { return path_; }

private:
    bool PrepareFile();
    bool PreparePartial();
    bool ReadBack(uint64_t bytes);
    std::string RangeHeaders() const;
    void OnHeaders(const AccessInfo& info);
    void SaveProgress();
    void Abandon();
    void FailTransfer(int32_t type, int64_t value, bool keep, const AccessInfo& info);
    bool CommitFile();
    void RemoveTemporary();
    bool StartSynchronous();
    int OnAccess(AccessInfo info);
    bool WriteChunk(const void* data, int64_t size);
    void CloseFile();
    void FailWrite(const AccessInfo& info);
    void Report(int32_t type, const AccessInfo& from);

    SmartPointer::SharedPtr<HttpSession> session_;
    SmartPointer::SharedPtr<HttpAccess> access_;
    std::string url_;
    std::string path_;
    std::string root_;      // trusted folder
    std::string relative_;  // the file below it
    std::string temporary_; // relative name of the download in progress, empty when none
    platform::File file_;
    uint64_t written_ = 0;
    std::optional<PartialRecord> resumeFor_;  // size and digest of the next download
    bool partial_ = false;      // the download in progress is a resumable one
    uint64_t offset_ = 0;       // where its request starts
    PartialRecord kept_;        // its record as last saved
    bool commitByOwner_ = false;
    Callback callback_;
    platform::http::Timeouts timeouts_;
    std::optional<uint64_t> bodyLimit_;
    std::unique_ptr<Crypt::BackgroundMD5> md5_;
    std::string md5Text_;
    char tag_[56] = {};
    int64_t userValue_ = 0;
    std::atomic<int> state_{kIdle};
    int64_t errorCode_ = 0;
    bool startFailedOnFile_ = false;
};

}  // namespace Mirev::Http
