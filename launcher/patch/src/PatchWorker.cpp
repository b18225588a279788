#include "patch/PatchWorker.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "patch/FileVerifier.h"
#include "patch/PatchHttpDownloadParallel.h"
#include "patch/PatchManager.h"
#include "patch/PatchPaths.h"
#include "patch/ResumeRecord.h"
#include "patch/RetryPause.h"
#include "platform/ConfinedPath.h"
#include "platform/Error.h"

namespace Vorn {
namespace {

// Copies fromRoot/name to toRoot/temporary, each reached beneath its root.
bool CopyBeneath(const std::string& fromRoot, const std::string& name, const std::string& toRoot,
                 const std::string& temporary, uint32_t bufferSize)
{
    const platform::File source = platform::OpenBeneath(fromRoot, name, platform::File::Mode::ReadExisting);
    if (!source.IsOpen())
        return false;
    const auto target = Writer::Create(toRoot, temporary);
    if (!target)
        return false;
    std::vector<unsigned char> buffer(std::max<uint32_t>(bufferSize, 4096));
    for (uint64_t offset = 0;;) {
        const int64_t got = source.ReadAt(buffer.data(), buffer.size(), offset);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!target->WriteAt(buffer.data(), static_cast<uint64_t>(got), offset))
            return false;
        offset += static_cast<uint64_t>(got);
    }
}

}  // namespace

// While it lives, a started transfer is where the run's stop reaches it and
// where a progress reading comes from.
class PatchWorker::TransferInHand {
public:
    TransferInHand(PatchWorker& worker, RunningTransfer& transfer) : worker_(worker), transfer_(transfer)
    {
        {
            std::lock_guard guard(worker_.transferLock_);
            worker_.transfer_ = &transfer_;
        }
        worker_.manager_.Track(transfer_);
    }
    ~TransferInHand()
    {
        worker_.manager_.Untrack(transfer_);
        std::lock_guard guard(worker_.transferLock_);
        worker_.progress_ = static_cast<uint32_t>(transfer_.BytesThisAttempt());
        worker_.transfer_ = nullptr;
    }
    TransferInHand(const TransferInHand&) = delete;
    TransferInHand& operator=(const TransferInHand&) = delete;

private:
    PatchWorker& worker_;
    RunningTransfer& transfer_;
};

uint32_t PatchWorker::CurrentFileProgress() const
{
    std::lock_guard guard(transferLock_);
    return transfer_ ? static_cast<uint32_t>(transfer_->BytesThisAttempt()) : progress_.load();
}

bool PatchWorker::Run()
{
    PatchEntry entry;
    const int index = manager_.NextEntry(index_, &entry);
    if (index < 0)
        return false;
    ++taken_;
    progress_ = 0;
    entry_ = index;
    const bool goOn = mode_ == kCheck ? Check(index, entry) : Download(index, entry);
    entry_ = -1;
    return goOn;
}

PatchWorker::Outcome PatchWorker::Verify(const PatchEntry& entry, const std::string& baseDirectory)
{
    FileVerifier verifier(entry, manager_.md5Mode_, manager_.bufferSize_, std::nullopt, baseDirectory);
    verifier.Begin();
    return Finish(verifier);
}

PatchWorker::Outcome PatchWorker::Finish(FileVerifier& verifier)
{
    while (verifier.GetState() == FileVerifier::kRunning) {
        if (manager_.StopRequested())
            verifier.Cancel();
        verifier.Step();
        progress_ = verifier.BytesProcessed();
    }
    switch (verifier.GetState()) {
    case FileVerifier::kGood:
        return Outcome::Good;
    case FileVerifier::kCancelled:
        return Outcome::Cancelled;
    default:
        return Outcome::NotGood;
    }
}

bool PatchWorker::Check(int index, const PatchEntry& entry)
{
    const std::string& base = manager_.baseDirectory_;
    // A cache hit still needs the file in place with its size: no read.
    bool good = false;
    if (manager_.cache_.Lookup(entry)) {
        if (!sizes_)
            sizes_.emplace(base);
        good = sizes_->RegularFileSize(InstalledName(entry)) == static_cast<uint64_t>(entry.size);
    }
    if (!good) {
        // A ".pat" here is left from a run that was killed (a split transfer
        // leaves a pre-sized one); a download makes a new one anyway, unless
        // a progress record says which of its bytes are already there. A
        // file still good by the cache was not being fetched when that run
        // ended, so the quick check need not look.
        const bool resumable = ResumeRecord::Applies(entry) && ResumeRecord::Exists(base, entry);
        if (!resumable)
            platform::RemoveBeneath(base, TemporaryName(entry));
        const Outcome installed = Verify(entry, base);
        if (installed == Outcome::Cancelled)
            return false;
        good = installed == Outcome::Good;
        if (good && resumable)
            ResumeRecord::Discard(base, entry, true);
    }
    if (!good && !manager_.secondDirectory_.empty()) {
        const Outcome second = Verify(entry, manager_.secondDirectory_);
        if (second == Outcome::Cancelled)
            return false;
        if (second == Outcome::Good) {
            // Copied the way a download arrives: to the ".pat", then installed.
            if (!CopyBeneath(manager_.secondDirectory_, InstalledName(entry), base, TemporaryName(entry),
                             manager_.bufferSize_) ||
                !manager_.installer_->Install(base, TemporaryName(entry), InstalledName(entry))) {
                const int error = platform::LastError();
                platform::RemoveBeneath(base, TemporaryName(entry));
                manager_.Fail(kReplaceFailed, entry.Name(), error);
                return false;
            }
            good = true;
        }
    }
    manager_.Checked(index, good);
    return true;
}

bool PatchWorker::Download(int index, const PatchEntry& entry)
{
    if (entry.done)
        return true;
    const std::string& base = manager_.baseDirectory_;
    int32_t systemError = 0;
    const int32_t code = Fetch(entry, systemError);
    if (code != kTransferSucceeded) {
        // Whatever a failed or stopped transfer wrote is of no use, and may
        // be far larger than the entry, unless its progress record lets the
        // next run go on from it.
        if (!ResumeRecord::Applies(entry) || !ResumeRecord::Exists(base, entry))
            platform::RemoveBeneath(base, TemporaryName(entry));
        if (code != kTransferCancelled)
            manager_.Fail(code, entry.Name(), systemError);
        return false;
    }
    // Only verified bytes ever reach the installed name, in one step.
    if (!manager_.installer_->Install(base, TemporaryName(entry), InstalledName(entry))) {
        const int error = platform::LastError();
        platform::RemoveBeneath(base, TemporaryName(entry));
        manager_.Fail(kReplaceFailed, entry.Name(), error);
        return false;
    }
    if (ResumeRecord::Applies(entry))
        ResumeRecord::Discard(base, entry, false);
    manager_.Installed(index);
    return true;
}

int32_t PatchWorker::Fetch(const PatchEntry& entry, int32_t& systemError)
{
    const int attempts = std::max(1, manager_.attempts_);
    const std::string& base = manager_.baseDirectory_;
    int32_t code = kTransferSucceeded;
    bool startedOver = false;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::optional<int> retryAfter;
        code = Attempt(entry, attempt, systemError, retryAfter);
        if (code == kTransferSucceeded || code == kTransferCancelled)
            return code;
        if (manager_.StopRequested())
            return kTransferCancelled;
        // What a failed attempt wrote is of no use, and may be large; a
        // recorded part is kept for the next attempt unless the file it
        // belongs to changed, the server sent it whole, or the whole did
        // not match.
        const bool stale = code == kPartialStale || code == 200 || code == kDigestMismatch;
        if (!ResumeRecord::Applies(entry) || stale || !ResumeRecord::Exists(base, entry))
            ResumeRecord::Discard(base, entry, true);
        // A changed file starts over at once, and only once.
        if (code == kPartialStale && !startedOver) {
            startedOver = true;
            --attempt;
            continue;
        }
        if (attempt + 1 < attempts && !manager_.PauseBeforeRetry(manager_.retryPause_->After(attempt, code, retryAfter)))
            return kTransferCancelled;
    }
    return code;
}

int32_t PatchWorker::Attempt(const PatchEntry& entry, int attempt, int32_t& systemError, std::optional<int>& retryAfter)
{
    const std::string& baseUrl = entry.source == 'p' ? manager_.patchUrl_ : manager_.masterUrl_;
    const std::string& baseDirectory = manager_.baseDirectory_;
    const bool split = attempt == 0 && !manager_.LimitInForce() && manager_.splitThreshold_ >= 0 &&
                       entry.size >= manager_.splitThreshold_;
    const bool resumable = ResumeRecord::Applies(entry);
    if (split || resumable) {
        PatchHttpDownloadParallel transfer(entry, manager_.connect_, split ? manager_.segments_ : 1,
                                           manager_.md5Mode_);
        transfer.SetTimeout(manager_.timeoutMs_);
        transfer.SetBufferSize(manager_.bufferSize_);
        if (resumable)
            transfer.EnableResume();
        transfer.Start(baseDirectory, baseUrl);
        if (transfer.ResumedBytes() > 0)
            manager_.NoteResumed(entry, static_cast<int64_t>(transfer.ResumedBytes()));
        // The file is hashed in order while the ranges arrive, so that
        // little is left to read once the last one has ended.
        FileVerifier verifier(entry, manager_.md5Mode_, manager_.bufferSize_, TemporaryName(entry), baseDirectory);
        verifier.Begin();
        {
            const TransferInHand inHand(*this, transfer);
            while (transfer.GetState() == PatchHttpDownload::kRunning) {
                const uint64_t ready = transfer.ContiguousBytes();
                if (verifier.GetState() == FileVerifier::kRunning && verifier.Offset() < ready)
                    verifier.Step(ready);
                else
                    transfer.WaitForBytes(ready);
                transfer.SaveProgress();
            }
        }
        const int32_t state = transfer.GetState();
        const int32_t code = transfer.GetCode();
        systemError = transfer.SystemError();
        retryAfter = transfer.RetryAfter();
        // What arrived before a failure or a stop is kept for later.
        if (state != PatchHttpDownload::kSucceeded)
            transfer.SaveProgress(true);
        transfer.Finish();
        if (state == PatchHttpDownload::kCancelled || manager_.StopRequested())
            return kTransferCancelled;
        if (state != PatchHttpDownload::kSucceeded)
            return code;
        switch (Finish(verifier)) {
        case Outcome::Good:
            return kTransferSucceeded;
        case Outcome::Cancelled:
            return kTransferCancelled;
        default:
            systemError = 0;
            return kDigestMismatch;
        }
    }
    PatchHttpDownload transfer(manager_.connect_, entry, manager_.md5Mode_);
    transfer.HoldToEntrySize();
    transfer.SetTimeout(manager_.timeoutMs_);
    transfer.SetBufferSize(manager_.bufferSize_);
    transfer.StartToFile(baseDirectory, baseUrl);
    {
        const TransferInHand inHand(*this, transfer);
        transfer.Wait();
    }
    switch (transfer.GetState()) {
    case PatchHttpDownload::kCancelled:
        return kTransferCancelled;
    case PatchHttpDownload::kSucceeded:
        return kTransferSucceeded;
    default:
        systemError = transfer.SystemError();
        retryAfter = transfer.RetryAfter();
        return transfer.GetCode();
    }
}

}  // namespace Vorn
