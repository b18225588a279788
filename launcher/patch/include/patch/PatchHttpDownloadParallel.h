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
#include "patch/PatchHttpDownload.h"
#include "patch/ResumeRecord.h"

namespace Vorn {

// A large file fetched as several concurrent byte ranges into one pre-sized
// file. The segments carry no digest: the assembled file is verified after.
// With resuming on, the ranges a progress record holds from an earlier
// attempt are kept and only the rest is asked for, and the record follows
// the bytes as they reach the disk.
class PatchHttpDownloadParallel : public RunningTransfer {
public:
    PatchHttpDownloadParallel(const PatchEntry& entry, const HttpConnect& connect, int segments, bool md5);
    ~PatchHttpDownloadParallel() override;

    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    void SetBufferSize(uint32_t bytes) { bufferSize_ = bytes; }
    // Keep (and use) a progress record; before Start.
    void EnableResume() { resume_ = true; }

    void Start(const std::string& baseDirectory, const std::string& baseUrl);

    // Running while any segment runs; then failed, cancelled or succeeded.
    int32_t GetState() const;
    // Its own code, else the first failed segment's.
    int32_t GetCode() const;
    // The system's error code that goes with that code, else 0.
    int32_t SystemError() const;
    // Including the bytes an earlier attempt left, which count as done.
    uint64_t BytesWritten() const;
    // Bytes taken over from an earlier attempt.
    uint64_t ResumedBytes() const { return resumedBytes_; }
    // With resuming on: flushes the file and records what is in it, when
    // enough arrived since the last time (or, with `now`, at once). Engine
    // thread.
    void SaveProgress(bool now = false);
    // The Retry-After seconds of a failed segment's refusal, if it had one.
    std::optional<int> RetryAfter() const;
    // Called by the segments with their answer's validators.
    void NoteValidators(const std::string& etag, const std::string& lastModified);
    // Bytes from the start of the file that are written without a gap and
    // that no segment writes again: the part that can be verified already.
    uint64_t ContiguousBytes() const;
    const std::string& FilePath() const { return path_; }

    void Wait();
    bool WaitFor(std::chrono::milliseconds timeout);
    // Blocks until more than `known` contiguous bytes are there, the transfer
    // ends, or (resuming) bytes that arrived are due to be recorded.
    void WaitForBytes(uint64_t known);
    // Stops every segment without waiting for them.
    void Abort() override;
    // Without the bytes taken over from an earlier attempt.
    uint64_t BytesThisAttempt() const override { return BytesWritten() - resumedBytes_; }
    // Ends the segments and closes the file.
    void Finish();

    // Called by the segments on every notification.
    virtual void Wake();

private:
    // The progress record as the file stands, and its covered bytes.
    ResumeRecord Progress(uint64_t& bytes) const;
    // When SaveProgress would record what arrived since the last save;
    // nothing when there is nothing to record. Under lock_.
    std::optional<std::chrono::steady_clock::time_point> SaveDue() const;

    PatchEntry entry_;
    const HttpConnect& connect_;
    int segmentCount_;
    bool md5_;
    int timeoutMs_ = 30000;
    uint32_t bufferSize_ = PatchHttpDownload::kDefaultBufferSize;
    std::string path_;
    std::shared_ptr<Writer> writer_;
    std::vector<std::unique_ptr<PatchHttpDownload>> segments_;
    std::vector<uint64_t> lengths_;  // of each segment's range
    std::vector<uint64_t> firsts_;   // where each segment's range starts
    bool resume_ = false;
    std::string baseDirectory_;
    ResumeRecord record_;  // done: what earlier attempts left
    uint64_t resumedBytes_ = 0;
    uint64_t savedBytes_ = 0;
    std::chrono::steady_clock::time_point savedAt_{};
    std::string etag_, lastModified_;  // under lock_
    std::atomic<int32_t> code_{0};
    int32_t systemError_ = 0;
    mutable std::mutex lock_;
    Condition condition_;
};

}  // namespace Vorn
