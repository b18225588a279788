/*
 * Checks a file beneath the base directory against a list entry's size and digest, a piece at a
 * time. Begin opens the file and rejects a missing or wrong-sized one without reading. Each Step
 * reads at most one buffer of the bytes available so far and feeds the digest, and the last step
 * compares size and digest. End frees the reader and buffer and sets the state only while it is
 * still running, so the first ending wins. Cancel sets a flag that the next Begin or Step acts on.
 */
#include "patch/FileVerifier.h"

#include <algorithm>

#include "patch/PatchPaths.h"

namespace Vorn {

FileVerifier::FileVerifier(const PatchEntry& entry, bool md5, uint32_t bufferSize,
                           std::optional<std::string> explicitName, const std::string& baseDirectory)
    : entry_(entry),
      root_(baseDirectory),
      name_(explicitName ? *explicitName : InstalledName(entry)),
      bufferSize_(std::max<uint32_t>(bufferSize, 4096)),
      digest_(md5)
{
}

void FileVerifier::End(int32_t state, int32_t code)
{
    reader_.reset();
    buffer_.clear();
    buffer_.shrink_to_fit();
    code_ = code;
    int32_t running = kRunning;
    state_.compare_exchange_strong(running, state);
}

void FileVerifier::Begin()
{
    state_ = kRunning;
    if (cancel_) {
        End(kCancelled, kCodeCancelled);
        return;
    }
    reader_ = std::make_unique<Reader>(root_, name_);
    const auto size = reader_->IsOpen() ? reader_->File().Size() : std::nullopt;
    // A missing file and a wrong size are decided without reading anything.
    if (!size || entry_.size < 0 || *size != static_cast<uint64_t>(entry_.size)) {
        End(kNotGood, kMismatch);
        return;
    }
    size_ = *size;
    // The buffer is no larger than the file and holds at least one byte; an empty file hashes
    // nothing and goes straight to the final comparison in Step.
    buffer_.resize(static_cast<size_t>(std::min<uint64_t>(bufferSize_, std::max<uint64_t>(size_, 1))));
    digest_.Reset();
}

void FileVerifier::Step(uint64_t available)
{
    if (state_ != kRunning)
        return;
    if (cancel_) {
        End(kCancelled, kCodeCancelled);
        return;
    }
    if (offset_ < size_) {
        // Only bytes below `available` are read: with available 100 and offset 60, at most 40
        // bytes are read, and a want of zero returns to wait for a later call.
        const uint64_t ready = available > offset_ ? available - offset_ : 0;
        const uint64_t want = std::min<uint64_t>({buffer_.size(), size_ - offset_, ready});
        if (want == 0)
            return;
        const int64_t got = reader_->File().ReadAt(buffer_.data(), want, offset_);
        if (got != static_cast<int64_t>(want)) {
            End(kNotGood, kReadError);
            return;
        }
        digest_.Update(buffer_.data(), static_cast<size_t>(want));
        offset_ += want;
        processed_ += static_cast<uint32_t>(want);
        if (offset_ < size_)
            return;
    }
    // A file that grew while it was read is not the file that was hashed.
    const auto size = reader_->File().Size();
    const bool match = size == size_ && digest_.Matches(entry_.hash);
    End(match ? kGood : kNotGood, match ? kNone : kMismatch);
}

void FileVerifier::Cancel()
{
    cancel_ = true;
}

int32_t FileVerifier::RunToEnd()
{
    Begin();
    while (state_ == kRunning)
        Step();
    return state_;
}

}  // namespace Vorn
