#include "patch/PatchHttpDownloadParallel.h"

#include <algorithm>

#include "patch/PatchPaths.h"
#include "platform/Error.h"

namespace Vorn {

PatchHttpDownloadParallel::PatchHttpDownloadParallel(const PatchEntry& entry, const HttpConnect& connect,
                                                     int segments, bool md5)
    : entry_(entry), connect_(connect), segmentCount_(std::max(1, segments)), md5_(md5)
{
    entry_.hash[0] = '\0';
}

PatchHttpDownloadParallel::~PatchHttpDownloadParallel()
{
    Finish();
}

void PatchHttpDownloadParallel::Start(const std::string& baseDirectory, const std::string& baseUrl)
{
    const int64_t size = entry_.size;
    const int count = static_cast<int>(std::clamp<int64_t>(size, 1, segmentCount_));
    path_ = TemporaryPath(baseDirectory, entry_);
    writer_ = Writer::Create(baseDirectory, TemporaryName(entry_), size);
    if (!writer_) {
        systemError_ = platform::LastError();
        code_ = kFileNotWritten;
        return;
    }
    const int64_t length = size / count;
    const int64_t remainder = size % count;
    for (int i = 0; i < count; ++i) {
        const int64_t first = i * length;
        const int64_t last = first + length - 1 + (i == count - 1 ? remainder : 0);
        auto segment = std::make_unique<PatchHttpDownload>(connect_, entry_, md5_);
        segment->SetTimeout(timeoutMs_);
        segment->SetBufferSize(bufferSize_);
        segment->SetRange(first, last, writer_, this);
        segments_.push_back(std::move(segment));
        lengths_.push_back(static_cast<uint64_t>(last - first + 1));
    }
    for (auto& segment : segments_)
        segment->StartToFile(baseDirectory, baseUrl);
}

int32_t PatchHttpDownloadParallel::GetState() const
{
    if (code_ != 0)
        return PatchHttpDownload::kFailed;
    bool failed = false, cancelled = false;
    for (const auto& segment : segments_) {
        switch (segment->GetState()) {
        case PatchHttpDownload::kRunning:
        case PatchHttpDownload::kCreated:
            return PatchHttpDownload::kRunning;
        case PatchHttpDownload::kFailed:
            failed = true;
            break;
        case PatchHttpDownload::kCancelled:
            cancelled = true;
            break;
        default:
            break;
        }
    }
    if (failed)
        return PatchHttpDownload::kFailed;
    return cancelled ? PatchHttpDownload::kCancelled : PatchHttpDownload::kSucceeded;
}

int32_t PatchHttpDownloadParallel::GetCode() const
{
    if (code_ != 0)
        return code_;
    for (const auto& segment : segments_)
        if (segment->GetState() == PatchHttpDownload::kFailed)
            return segment->GetCode();
    return 0;
}

int32_t PatchHttpDownloadParallel::SystemError() const
{
    if (code_ != 0)
        return systemError_;
    for (const auto& segment : segments_)
        if (segment->GetState() == PatchHttpDownload::kFailed)
            return segment->SystemError();
    return 0;
}

uint64_t PatchHttpDownloadParallel::BytesWritten() const
{
    uint64_t total = 0;
    for (const auto& segment : segments_)
        total += segment->BytesWritten();
    return total;
}

uint64_t PatchHttpDownloadParallel::ContiguousBytes() const
{
    uint64_t total = 0;
    for (size_t i = 0; i < segments_.size(); ++i) {
        // A finished segment writes nothing more, whatever it left in its range.
        if (segments_[i]->GetState() == PatchHttpDownload::kSucceeded) {
            total += lengths_[i];
            continue;
        }
        // A segment writes its range front to back and counts bytes once
        // they are in the file.
        return total + std::min<uint64_t>(segments_[i]->BytesWritten(), lengths_[i]);
    }
    return total;
}

void PatchHttpDownloadParallel::Wake()
{
    {
        std::lock_guard guard(lock_);
    }
    condition_.Notify();
}

void PatchHttpDownloadParallel::Wait()
{
    std::unique_lock lock(lock_);
    condition_.Wait(lock, [this] { return GetState() != PatchHttpDownload::kRunning; });
}

bool PatchHttpDownloadParallel::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(lock_);
    return condition_.WaitFor(lock, timeout, [this] { return GetState() != PatchHttpDownload::kRunning; });
}

bool PatchHttpDownloadParallel::WaitForBytes(uint64_t known, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(lock_);
    return condition_.WaitFor(lock, timeout, [&] {
        return GetState() != PatchHttpDownload::kRunning || ContiguousBytes() > known;
    });
}

void PatchHttpDownloadParallel::CancelAll()
{
    for (auto& segment : segments_)
        segment->Cancel();
}

void PatchHttpDownloadParallel::Finish()
{
    segments_.clear();
    lengths_.clear();
    writer_.reset();
}

}  // namespace Vorn
