#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "patch/PatchEntry.h"
#include "patch/Thread.h"
#include "platform/ConfinedPath.h"

namespace Vorn {

class FileVerifier;
class PatchManager;
class RunningTransfer;

class PatchWorkerInterface : public Thread {
public:
    // Bytes of the current file handled so far.
    virtual uint32_t CurrentFileProgress() const = 0;
};

// One check or download worker: takes entries from the manager until none
// are left or the run stops.
class PatchWorker : public PatchWorkerInterface {
public:
    enum Mode : int { kCheck = 2, kDownload = 3 };

    PatchWorker(PatchManager& manager, Mode mode, int index) : manager_(manager), mode_(mode), index_(index) {}
    ~PatchWorker() override { Join(); }

    uint32_t CurrentFileProgress() const override;
    int Index() const { return index_; }
    // Entries this worker has taken so far.
    int EntriesTaken() const { return taken_.load(); }
    // The list index of the entry in hand; -1 between entries.
    int CurrentEntry() const { return entry_.load(); }

protected:
    bool Run() override;

private:
    enum class Outcome { Good, NotGood, Cancelled };
    class TransferInHand;

    bool Check(int index, const PatchEntry& entry);
    bool Download(int index, const PatchEntry& entry);
    // The installed file of `entry` under `baseDirectory`.
    Outcome Verify(const PatchEntry& entry, const std::string& baseDirectory);
    // Runs a begun verifier to its end.
    Outcome Finish(FileVerifier& verifier);
    // The last failure code (with its system error, if any),
    // kTransferSucceeded, or kTransferCancelled.
    int32_t Fetch(const PatchEntry& entry, int32_t& systemError);
    // One attempt of Fetch; a refusing server's Retry-After in `retryAfter`.
    int32_t Attempt(const PatchEntry& entry, int attempt, int32_t& systemError, std::optional<int>& retryAfter);

    PatchManager& manager_;
    Mode mode_;
    int index_;
    std::atomic<uint32_t> progress_{0};
    // The running transfer, whose own counters are the progress meanwhile.
    mutable std::mutex transferLock_;
    const RunningTransfer* transfer_ = nullptr;
    std::atomic<int> taken_{0};
    std::atomic<int> entry_{-1};
    // The check's view of the installed files, opened at its first entry.
    std::optional<platform::ConfinedFileSizes> sizes_;
};

}  // namespace Vorn
