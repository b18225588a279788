#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "patch/Condition.h"
#include "patch/Digest.h"
#include "patch/FileHandles.h"
#include "patch/PatchEntry.h"
#include "patch/PatchHttpSession.h"
#include "platform/HttpTransport.h"

namespace Vorn {

class PatchHttpDownloadParallel;

// Result codes of a transfer; any other value is the HTTP status itself.
enum TransferCode : int32_t {
    kTransferSucceeded = 0,
    kTransferCancelled = 1,
    kDigestMismatch = 2,
    kBadUrlOrOptions = 4,
    kNoConnection = 6,
    kRequestNotOpened = 7,
    kRequestNotSent = 8,
    kHeaderNotAdded = 9,
    kUnknownRequestError = 10,
    kReadNotStarted = 11,
    kQueryAfterHeadersFailed = 12,
    kStatusNotQueried = 13,
    kReceiveNotStarted = 14,
    kShortRead = 15,
    kQueryAfterReadFailed = 16,
    kFileNotWritten = 17,
    // A body larger than the entry, its range or the cap of a list.
    kResponseTooLarge = 36,
    // A resumed download's file changed on the server: its part on disk is
    // of no use. Never the final code of a run: the file starts over.
    kPartialStale = 44,
};

// The transfer code for a request error reported with a WinHTTP number.
int32_t TransferCodeForRequestError(int error);

// A transfer under way as other threads see it: a stop reaches it at once,
// and its progress is read from it when someone asks.
class RunningTransfer {
public:
    virtual ~RunningTransfer() = default;
    // Asks the transfer to stop without waiting for it; whoever waits for it
    // wakes once it has ended, as cancelled. Any thread, after the start.
    virtual void Abort() = 0;
    // Bytes this attempt has written so far. Any thread, after the start.
    virtual uint64_t BytesThisAttempt() const = 0;
};

// One transfer of one file, or of one byte range of it. The bytes are hashed
// while they stream in and written at explicit positions through a shared
// Writer. Notifications run on the transport's threads; the engine's threads
// start, wait, cancel and read the state, code and bytes written.
class PatchHttpDownload : public RunningTransfer {
public:
    enum State : int32_t { kSucceeded = 0, kCreated = 1, kCancelled = 2, kFailed = 3, kRunning = 4 };
    static constexpr uint32_t kDefaultBufferSize = 0x200000;

    PatchHttpDownload(const HttpConnect& connect, const PatchEntry& entry, bool md5);
    // Closes a running request and waits for it to be gone.
    ~PatchHttpDownload() override;
    PatchHttpDownload(const PatchHttpDownload&) = delete;
    PatchHttpDownload& operator=(const PatchHttpDownload&) = delete;

    // Time-outs of the request, the receive one counting progress; 0: none.
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    // The whole exchange; 0: none.
    void SetDeadline(int milliseconds) { deadlineMs_ = milliseconds; }
    void SetBufferSize(uint32_t bytes) { bufferSize_ = bytes; }
    // Reads never grow the buffer beyond that size, so that little waits
    // unwritten (for a resumable download, what a kill would lose).
    void HoldBufferSize() { holdBufferSize_ = true; }
    // A body longer than `bytes` ends the transfer with kResponseTooLarge
    // before anything beyond it is written (for a list or the probe).
    void SetBodyLimit(uint64_t bytes) { exactSize_ = false, bodyLimit_ = bytes; }
    // The body must be exactly the entry's size, with or without a digest:
    // longer ends with kResponseTooLarge, shorter with kDigestMismatch.
    void HoldToEntrySize();
    // For a segment of a split transfer: its range, file and parent. The body
    // is held to the range's length.
    // A range that is the whole file is asked for without a Range header
    // (a plain answer is then right).
    void SetRange(int64_t first, int64_t last, std::shared_ptr<Writer> writer, PatchHttpDownloadParallel* parent);
    // For a range of a resumed file: the validator its first bytes came
    // with, sent as If-Range. A whole answer, or one whose ETag or date
    // differs, ends the transfer (200, or kPartialStale).
    void SetIfRange(const std::string& validator);

    // The file StartToFile writes, beneath its base directory, instead of the
    // entry's temporary name.
    void SetFileName(const std::string& name) { fileName_ = name; }
    // Downloads into the entry's temporary path under `baseDirectory` (or the
    // file named by SetFileName, or handed in by a split transfer).
    void StartToFile(const std::string& baseDirectory, const std::string& baseUrl);
    // Downloads and discards the body.
    void StartWithoutFile(const std::string& baseUrl);

    // Blocks while the transfer runs.
    void Wait();
    // The same, for at most `timeout`; false when it still runs.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Stops the transfer and waits until its request is gone.
    void Cancel();
    void Abort() override;
    uint64_t BytesThisAttempt() const override { return bytesWritten_.load(); }

    int32_t GetState() const { return state_.load(); }
    int32_t GetCode() const { return code_.load(); }
    uint32_t BytesWritten() const { return bytesWritten_.load(); }
    // The system's error code behind kFileNotWritten, else 0.
    int32_t SystemError() const { return systemError_.load(); }
    const std::string& FilePath() const { return path_; }
    // The Retry-After seconds of a refusing answer, if it had one.
    std::optional<int> RetryAfter() const
    {
        const int seconds = retryAfterSeconds_.load();
        return seconds >= 0 ? std::optional<int>(seconds) : std::nullopt;
    }

private:
    void Send(const std::string& baseUrl);
    void OnNotification(const platform::http::Notification& notification);
    std::optional<int32_t> Handle(const platform::http::Notification& notification);
    bool Flush();
    void Finish(int32_t code);
    void WakeWaiters();

    const HttpConnect& connect_;
    PatchEntry entry_;
    Digest digest_;
    std::string extraHeader_;
    int timeoutMs_ = 30000;
    int deadlineMs_ = 0;
    uint32_t bufferSize_ = kDefaultBufferSize;
    bool holdBufferSize_ = false;
    std::optional<uint64_t> bodyLimit_;
    bool exactSize_ = false;  // the body must fill bodyLimit_ exactly
    bool wholeFile_ = false;  // a segment that is the whole file
    std::string ifRange_;

    std::atomic<int32_t> state_{kCreated};
    std::atomic<int32_t> code_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finalized_{false};  // the final state is decided once
    bool closed_ = false;  // under lock_

    std::unique_ptr<platform::http::Connection> connection_;
    std::unique_ptr<platform::http::Request> request_;
    std::vector<unsigned char> buffer_;
    size_t fill_ = 0;
    uint64_t requested_ = 0;
    uint64_t received_ = 0;  // body bytes read so far
    std::atomic<uint32_t> bytesWritten_{0};
    std::atomic<int32_t> systemError_{0};
    std::atomic<int> retryAfterSeconds_{-1};
    std::shared_ptr<Writer> writer_;
    std::string fileName_;
    std::string path_;
    uint64_t position_ = 0;
    PatchHttpDownloadParallel* parent_ = nullptr;

    std::mutex lock_;
    Condition condition_;
};

}  // namespace Vorn
