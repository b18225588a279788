#include "patch/PatchWorker.h"

#include <optional>

#include "patch/PatchCrc32.h"
#include "patch/PatchHttpDownloadParallel.h"
#include "patch/PatchManager.h"
#include "patch/PatchPaths.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace Vorn {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(200);

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of(platform::kPathSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

bool PatchWorker::Run()
{
    PatchEntry entry;
    const int index = manager_.NextEntry(index_, &entry);
    if (index < 0)
        return false;
    ++taken_;
    progress_ = 0;
    return mode_ == kCheck ? Check(index, entry) : Download(index, entry);
}

PatchWorker::Outcome PatchWorker::Verify(const PatchEntry& entry, const std::string& baseDirectory)
{
    PatchCrc32 verifier(entry, manager_.md5Mode_, manager_.bufferSize_, std::nullopt, baseDirectory);
    verifier.Begin();
    return Finish(verifier);
}

PatchWorker::Outcome PatchWorker::Finish(PatchCrc32& verifier)
{
    while (verifier.GetState() == PatchCrc32::kRunning) {
        if (manager_.StopRequested())
            verifier.Cancel();
        verifier.Step();
        progress_ = verifier.BytesProcessed();
    }
    switch (verifier.GetState()) {
    case PatchCrc32::kGood:
        return Outcome::Good;
    case PatchCrc32::kCancelled:
        return Outcome::Cancelled;
    default:
        return Outcome::NotGood;
    }
}

bool PatchWorker::Check(int index, const PatchEntry& entry)
{
    // A ".pat" here is left from a run that was killed (a split transfer
    // leaves a pre-sized one); a download makes a new one anyway.
    platform::RemoveFile(TemporaryPath(manager_.baseDirectory_, entry));
    // A cache hit still needs the file in place with its size: a stat, no read.
    bool good = manager_.cache_.Lookup(entry) &&
                platform::FileSize(InstalledPath(manager_.baseDirectory_, entry)) == static_cast<uint64_t>(entry.size);
    if (!good) {
        const Outcome installed = Verify(entry, manager_.baseDirectory_);
        if (installed == Outcome::Cancelled)
            return false;
        good = installed == Outcome::Good;
    }
    if (!good && !manager_.secondDirectory_.empty()) {
        const Outcome second = Verify(entry, manager_.secondDirectory_);
        if (second == Outcome::Cancelled)
            return false;
        if (second == Outcome::Good) {
            const std::string target = InstalledPath(manager_.baseDirectory_, entry);
            const std::string directory = DirectoryOf(target);
            if (!directory.empty() && !platform::DirectoryExists(directory))
                platform::CreateDirectories(directory);
            if (!platform::CopyFile(InstalledPath(manager_.secondDirectory_, entry), target, false)) {
                manager_.Fail(kReplaceFailed, entry.Name(), platform::LastError());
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
    const int32_t code = Fetch(entry);
    if (code != kTransferSucceeded) {
        // Whatever a failed or stopped transfer wrote is of no use, and may
        // be far larger than the entry.
        platform::RemoveFile(TemporaryPath(manager_.baseDirectory_, entry));
        if (code != kTransferCancelled)
            manager_.Fail(code, entry.Name());
        return false;
    }
    // Only verified bytes ever reach the installed name, in one step.
    const std::string temporary = TemporaryPath(manager_.baseDirectory_, entry);
    if (!platform::RenameReplace(temporary, InstalledPath(manager_.baseDirectory_, entry))) {
        manager_.Fail(kReplaceFailed, entry.Name(), platform::LastError());
        return false;
    }
    manager_.Installed(index);
    return true;
}

int32_t PatchWorker::Fetch(const PatchEntry& entry)
{
    const std::string& baseUrl = entry.source == 'p' ? manager_.patchUrl_ : manager_.masterUrl_;
    const std::string& baseDirectory = manager_.baseDirectory_;
    int32_t lastCode = kTransferSucceeded;
    for (int attempt = 0; attempt < std::max(1, manager_.attempts_); ++attempt) {
        const bool split = attempt == 0 && !manager_.LimitInForce() && manager_.splitThreshold_ >= 0 &&
                           entry.size >= manager_.splitThreshold_;
        if (split) {
            PatchHttpDownloadParallel transfer(entry, manager_.connect_, manager_.segments_, manager_.md5Mode_);
            transfer.SetTimeout(manager_.timeoutMs_);
            transfer.SetBufferSize(manager_.bufferSize_);
            transfer.Start(baseDirectory, baseUrl);
            // The file is hashed in order while the ranges arrive, so that
            // little is left to read once the last one has ended.
            const std::string path = transfer.FilePath();
            PatchCrc32 verifier(entry, manager_.md5Mode_, manager_.bufferSize_, path, baseDirectory);
            verifier.Begin();
            while (transfer.GetState() == PatchHttpDownload::kRunning) {
                if (manager_.StopRequested())
                    transfer.CancelAll();
                const uint64_t ready = transfer.ContiguousBytes();
                if (verifier.GetState() == PatchCrc32::kRunning && verifier.Offset() < ready)
                    verifier.Step(ready);
                else
                    transfer.WaitForBytes(ready, kProgressInterval);
                progress_ = static_cast<uint32_t>(transfer.BytesWritten());
            }
            const int32_t state = transfer.GetState();
            lastCode = transfer.GetCode();
            transfer.Finish();
            if (state == PatchHttpDownload::kCancelled || manager_.StopRequested())
                return kTransferCancelled;
            if (state == PatchHttpDownload::kSucceeded) {
                const Outcome outcome = Finish(verifier);
                if (outcome == Outcome::Good)
                    return kTransferSucceeded;
                if (outcome == Outcome::Cancelled)
                    return kTransferCancelled;
                lastCode = kDigestMismatch;
            }
            continue;
        }
        PatchHttpDownload transfer(manager_.connect_, entry, manager_.md5Mode_);
        transfer.HoldToEntrySize();
        transfer.SetTimeout(manager_.timeoutMs_);
        transfer.SetBufferSize(manager_.bufferSize_);
        transfer.StartToFile(baseDirectory, baseUrl);
        while (!transfer.WaitFor(kProgressInterval)) {
            if (manager_.StopRequested())
                transfer.Cancel();
            progress_ = transfer.BytesWritten();
        }
        switch (transfer.GetState()) {
        case PatchHttpDownload::kCancelled:
            return kTransferCancelled;
        case PatchHttpDownload::kSucceeded:
            return kTransferSucceeded;
        default:
            lastCode = transfer.GetCode();
            break;
        }
        if (manager_.StopRequested())
            return kTransferCancelled;
    }
    return lastCode;
}

}  // namespace Vorn
