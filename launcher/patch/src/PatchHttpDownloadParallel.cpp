#include "patch/PatchHttpDownloadParallel.h"

#include <algorithm>

#include "patch/PatchPaths.h"
#include "platform/Error.h"

namespace Vorn {
namespace {

// How often a resumable download records its progress: after this many
// bytes or this long, whichever comes first. A kill loses at most that.
constexpr uint64_t kSaveEveryBytes = 1u << 20;
// Each save flushes the file: on a fast line, no more than ten a second.
constexpr auto kSaveAtMostEvery = std::chrono::milliseconds(100);
// Bytes wait in a segment's buffer until it is written, unrecorded; a kill
// loses them, so resumable segments keep it small.
constexpr uint32_t kResumableBufferSize = 256u << 10;
constexpr auto kSaveEvery = std::chrono::seconds(1);

}  // namespace

PatchHttpDownloadParallel::PatchHttpDownloadParallel(const PatchEntry& entry, const HttpConnect& connect,
                                                     int segments, bool md5)
    : entry_(entry), connect_(connect), segmentCount_(std::max(1, segments)), md5_(md5)
{
    entry_.hash[0] = '\0';
    record_.name = entry.Name();
    record_.size = entry.size;
    record_.hash = entry.Hash();
}

PatchHttpDownloadParallel::~PatchHttpDownloadParallel()
{
    Finish();
}

void PatchHttpDownloadParallel::Start(const std::string& baseDirectory, const std::string& baseUrl)
{
    const int64_t size = entry_.size;
    baseDirectory_ = baseDirectory;
    path_ = TemporaryPath(baseDirectory, entry_);
    std::string validator;
    if (resume_) {
        PatchEntry listed = entry_;
        std::copy(record_.hash.begin(), record_.hash.end(), listed.hash);
        listed.hash[record_.hash.size()] = '\0';
        if (auto earlier = ResumeRecord::Load(baseDirectory, listed)) {
            validator = earlier->Validator();
            // Without a validator nothing tells the old bytes from a changed
            // file but the final digest, which then costs the whole file.
            if (!validator.empty()) {
                record_ = *earlier;
                resumedBytes_ = CoveredBytes(record_.done);
                writer_ = Writer::Reopen(baseDirectory, TemporaryName(entry_), size);
            } else {
                ResumeRecord::Discard(baseDirectory, listed, true);
            }
        }
    }
    if (!writer_) {
        record_.done.clear();
        resumedBytes_ = 0;
        validator.clear();
        writer_ = Writer::Create(baseDirectory, TemporaryName(entry_), size);
    }
    if (!writer_) {
        systemError_ = platform::LastError();
        code_ = kFileNotWritten;
        return;
    }
    savedBytes_ = resumedBytes_;
    savedAt_ = std::chrono::steady_clock::now();
    const ByteRanges missing = MissingRanges(record_.done, static_cast<uint64_t>(std::max<int64_t>(size, 0)));
    for (const auto& [first, last] : RequestRanges(missing, segmentCount_)) {
        auto segment = std::make_unique<PatchHttpDownload>(connect_, entry_, md5_);
        segment->SetTimeout(timeoutMs_);
        segment->SetBufferSize(resume_ ? std::min(bufferSize_, kResumableBufferSize) : bufferSize_);
        if (resume_)
            segment->HoldBufferSize();
        segment->SetRange(static_cast<int64_t>(first), static_cast<int64_t>(last), writer_, this);
        segment->SetIfRange(validator);
        segments_.push_back(std::move(segment));
        firsts_.push_back(first);
        lengths_.push_back(last - first + 1);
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

std::optional<int> PatchHttpDownloadParallel::RetryAfter() const
{
    for (const auto& segment : segments_)
        if (segment->GetState() == PatchHttpDownload::kFailed && segment->RetryAfter())
            return segment->RetryAfter();
    return std::nullopt;
}

uint64_t PatchHttpDownloadParallel::BytesWritten() const
{
    uint64_t total = resumedBytes_;
    for (const auto& segment : segments_)
        total += segment->BytesWritten();
    return total;
}

uint64_t PatchHttpDownloadParallel::ContiguousBytes() const
{
    ByteRanges written = record_.done;
    for (size_t i = 0; i < segments_.size(); ++i) {
        // A finished segment writes nothing more, whatever it left in its
        // range; a running one writes front to back and counts bytes once
        // they are in the file.
        const uint64_t length = segments_[i]->GetState() == PatchHttpDownload::kSucceeded
                                    ? lengths_[i]
                                    : std::min<uint64_t>(segments_[i]->BytesWritten(), lengths_[i]);
        AddRange(written, firsts_[i], firsts_[i] + length);
    }
    return !written.empty() && written.front().first == 0 ? written.front().second : 0;
}

void PatchHttpDownloadParallel::NoteValidators(const std::string& etag, const std::string& lastModified)
{
    std::lock_guard guard(lock_);
    if (etag_.empty() && lastModified_.empty()) {
        etag_ = etag;
        lastModified_ = lastModified;
    }
}

ResumeRecord PatchHttpDownloadParallel::Progress(uint64_t& bytes) const
{
    ResumeRecord progress = record_;
    for (size_t i = 0; i < segments_.size(); ++i)
        AddRange(progress.done, firsts_[i], firsts_[i] + std::min<uint64_t>(segments_[i]->BytesWritten(), lengths_[i]));
    bytes = CoveredBytes(progress.done);
    return progress;
}

std::optional<std::chrono::steady_clock::time_point> PatchHttpDownloadParallel::SaveDue() const
{
    // Without a validator nothing can be recorded until an answer brings one.
    if (!resume_ || !writer_ || (record_.Validator().empty() && etag_.empty() && lastModified_.empty()))
        return std::nullopt;
    uint64_t bytes = 0;
    Progress(bytes);
    if (bytes <= savedBytes_)
        return std::nullopt;
    return savedAt_ + (bytes - savedBytes_ >= kSaveEveryBytes ? kSaveAtMostEvery : kSaveEvery);
}

void PatchHttpDownloadParallel::SaveProgress(bool now)
{
    if (!resume_ || !writer_)
        return;
    // What the segments report written is in the file; taken before the
    // flush, it is all on the disk once the flush returns.
    uint64_t bytes = 0;
    ResumeRecord progress = Progress(bytes);
    const auto time = std::chrono::steady_clock::now();
    if (bytes <= savedBytes_)
        return;
    if (!now && (time - savedAt_ < kSaveAtMostEvery ||
                 (bytes - savedBytes_ < kSaveEveryBytes && time - savedAt_ < kSaveEvery)))
        return;
    {
        std::lock_guard guard(lock_);
        // The validators of the first answer stay with the bytes they came with.
        if (progress.etag.empty() && progress.lastModified.empty()) {
            progress.etag = etag_;
            progress.lastModified = lastModified_;
        }
    }
    // Without a validator a later attempt could not tell a changed file;
    // that, or a failed save, is tried again at the next interval, not at
    // every wake.
    const bool saved = !progress.Validator().empty() && writer_->Sync() && progress.Save(baseDirectory_);
    savedAt_ = time;
    if (saved)
        savedBytes_ = bytes;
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

void PatchHttpDownloadParallel::WaitForBytes(uint64_t known)
{
    std::unique_lock lock(lock_);
    // The segments wake us whenever they write; under the lock nothing they
    // write between the look and the wait goes unseen.
    while (GetState() == PatchHttpDownload::kRunning && ContiguousBytes() <= known) {
        const auto due = SaveDue();
        if (!due)
            condition_.Wait(lock);
        else if (!condition_.WaitUntil(lock, *due))
            return;
    }
}

void PatchHttpDownloadParallel::Abort()
{
    for (auto& segment : segments_)
        segment->Abort();
}

void PatchHttpDownloadParallel::Finish()
{
    segments_.clear();
    lengths_.clear();
    firsts_.clear();
    writer_.reset();
}

}  // namespace Vorn
