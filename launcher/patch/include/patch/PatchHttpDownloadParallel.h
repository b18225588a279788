#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "patch/Condition.h"
#include "patch/PatchHttpDownload.h"

namespace Vorn {

// A large file fetched as several concurrent byte ranges into one pre-sized
// file. The segments carry no digest: the assembled file is verified after.
class PatchHttpDownloadParallel {
public:
    PatchHttpDownloadParallel(const PatchEntry& entry, const HttpConnect& connect, int segments, bool md5);
    virtual ~PatchHttpDownloadParallel();

    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    void SetBufferSize(uint32_t bytes) { bufferSize_ = bytes; }

    void Start(const std::string& baseDirectory, const std::string& baseUrl);

    // Running while any segment runs; then failed, cancelled or succeeded.
    int32_t GetState() const;
    // Its own code, else the first failed segment's.
    int32_t GetCode() const;
    // The system's error code that goes with that code, else 0.
    int32_t SystemError() const;
    uint64_t BytesWritten() const;
    // Bytes from the start of the file that are written without a gap and
    // that no segment writes again: the part that can be verified already.
    uint64_t ContiguousBytes() const;
    const std::string& FilePath() const { return path_; }

    void Wait();
    bool WaitFor(std::chrono::milliseconds timeout);
    // Blocks until more than `known` contiguous bytes are there, the transfer
    // ends or `timeout` passes; false on the time-out.
    bool WaitForBytes(uint64_t known, std::chrono::milliseconds timeout);
    void CancelAll();
    // Ends the segments and closes the file.
    void Finish();

    // Called by the segments on every notification.
    virtual void Wake();

private:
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
    std::atomic<int32_t> code_{0};
    int32_t systemError_ = 0;
    mutable std::mutex lock_;
    Condition condition_;
};

}  // namespace Vorn
