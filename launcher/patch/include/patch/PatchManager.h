#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "patch/Condition.h"
#include "patch/FileInstaller.h"
#include "patch/PatchCache.h"
#include "patch/PatchEntry.h"
#include "patch/PatchHttpDownload.h"
#include "patch/PatchHttpSession.h"
#include "patch/PatchList.h"
#include "patch/PatchWorker.h"
#include "patch/RetryPause.h"
#include "patch/Thread.h"

namespace Vorn {

// Engine result codes besides the transfer codes.
enum EngineCode : int32_t {
    kEngineSucceeded = 0,
    kEngineCancelled = 1,
    kListTransferNotCreated = 18,
    kListMissing = 19,
    kListUnreadable = 20,
    kListEmpty = 21,
    kVerifierNotCreated = 22,
    kReplaceFailed = 23,
    kNoManager = 24,
};

// One update of the installation: downloads and parses the patch list, checks
// every entry with the check workers, fetches what is not good with the
// download workers, installs each file by moving its verified ".pat" onto the
// installed name, and rewrites the verified-entry cache after a success.
// Runs on a controller thread of its own; callers read the counters, and may
// be told when the run moves on to another stage.
class PatchManager : public Thread {
public:
    enum Status : int32_t { kSucceeded = 0, kCancelled = 2, kFailed = 3, kRunning = 4 };
    enum Phase : int32_t { kCheckPhase = 1, kDownloadPhase = 2 };
    // A list line takes about 80 bytes, so even a list as long as the table
    // the engine reserves room for (125,535 lines) stays well below this.
    static constexpr uint64_t kListSizeLimit = 16u << 20;
    // However slowly it trickles in, the list transfer ends by then.
    static constexpr int kListDeadlineMs = 10 * 60 * 1000;

    PatchManager();
    // Stops the run if it is still going and ends every thread.
    ~PatchManager() override;

    // A management value (ThreadNum and friends) as a worker count.
    static int MapThreadSetting(int value, int processors);

    // Configuration, before Start.
    void SetListName(const std::string& name) { listName_ = name; }
    void SetSecondDirectory(const std::string& directory) { secondDirectory_ = directory; }
    void SetCheckWorkers(int count) { checkWorkers_ = count; }
    void SetDownloadWorkers(int count) { downloadWorkers_ = count; }
    void SetSegments(int count) { segments_ = count; }
    // Time-out of every request, the receive one counting progress; 0: none.
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    // Overall limit of the list transfer; 0: none.
    void SetListDeadline(int milliseconds) { listDeadlineMs_ = milliseconds; }
    void SetAttempts(int attempts) { attempts_ = attempts; }
    void SetBufferSize(uint32_t bytes) { bufferSize_ = bytes; }
    void SetSplitThreshold(int64_t bytes) { splitThreshold_ = bytes; }
    void SetCachePath(const std::string& path) { cachePath_ = path; }
    void EnableCache(bool enabled) { cacheEnabled_ = enabled; }
    // How verified files are put in place (tests watch it).
    void SetInstaller(std::shared_ptr<FileInstaller> installer) { installer_ = std::move(installer); }
    // The wait between attempts at a file.
    void SetRetryPause(std::shared_ptr<RetryPause> pause) { retryPause_ = std::move(pause); }
    // Called on an engine thread when the check starts, when every entry is
    // checked, when every entry is done, and once when the run has ended
    // (GetStatus no longer kRunning). It must not call back into the engine's
    // control calls and should only record or wake someone.
    void SetStageObserver(std::function<void()> observer) { stageObserver_ = std::move(observer); }

    // Why the owner's check refused the downloaded list: its code becomes the
    // run's result code and its detail the error text.
    struct ListRefusal {
        int32_t code = 0;
        std::string detail;
    };
    // Sees the downloaded list (its file, not yet under its name, and its URL)
    // on the controller thread before anything in it is read; a refused list
    // is deleted and the run fails. Before Start.
    using ListCheck = std::function<std::optional<ListRefusal>(const std::string& path, const std::string& url)>;
    void SetListCheck(ListCheck check) { listCheck_ = std::move(check); }

    // Ignored while running. The URLs end with '/'.
    void Start(const std::string& masterUrl, const std::string& baseDirectory, const std::string& patchUrl);
    void Cancel();
    void Pause();
    void Resume();
    // Only workers 0 to n take new entries and no split transfer starts; -1
    // lifts the limit.
    void Limit(int n);

    int32_t GetStatus() const { return status_.load(); }
    int32_t GetPhase() const { return phase_.load(); }
    int32_t GetResultCode() const;
    int32_t GetSystemErrorCode() const;
    std::string GetErrorText() const;
    int32_t Entries() const { return totals_.entries.load(); }
    int32_t GEntries() const { return totals_.gEntries.load(); }
    int32_t GDone() const { return gDone_.load(); }
    int32_t Processed() const { return processed_.load(); }
    int32_t Done() const { return done_.load(); }
    int32_t GoodAtCheck() const { return goodAtCheck_.load(); }
    int32_t Downloaded() const { return downloaded_.load(); }
    int64_t TotalBytes() const { return totals_.TotalBytes(); }
    int64_t BytesDone() const;
    // The part of BytesDone found on disk from an earlier run or attempt
    // rather than fetched now.
    int64_t KeptBytes() const;
    int32_t PhaseCount() const { return phaseCount_.load(); }
    // After a success: the system error that kept the verified-entry cache
    // from being written (a full disk, say), else 0.
    int32_t CacheSaveError() const { return cacheSaveError_.load(); }
    // Bytes of the files the workers handle right now.
    uint64_t CurrentFilesProgress() const;
    // The name of a file a worker handles right now; empty when none does.
    std::string CurrentFileName() const;
    // Entries each worker of the current phase has taken, by worker index.
    std::vector<int> EntriesTakenPerWorker() const;

private:
    friend class PatchWorker;
    enum ControllerState { kListTransfer = 1, kWorkersRunning = 3, kSwitching = 4, kStopCancelled = 5,
                           kStopSucceeded = 6, kStopFailed = 7 };
    static constexpr int kNone = -1;
    static constexpr int kStopped = -2;

    bool Run() override;
    bool RunListTransfer();
    bool RunWorkers();
    void SwitchToDownload();
    // False, with the run failed, when the download would fill the disk.
    bool EnoughSpaceForDownloads();
    // Free bytes the download phase needs at most: each file's growth over
    // the file it replaces, plus, for as many files as download at once,
    // the part of the old file that stays until its replacement is in.
    // Per pending entry, `sizes` holds its listed size and `replaced` the
    // current size of its installed file.
    static uint64_t SpaceNeeded(const std::vector<uint64_t>& sizes, const std::vector<uint64_t>& replaced,
                                int concurrentFiles);
    void StartWorkers(PatchWorker::Mode mode, int count);
    void StopWorkers();
    void FailController(int32_t code, const std::string& text, int32_t systemError = 0);
    void Finish(Status status);
    void StageChanged() const;

    // For the workers.
    int NextEntry(int workerIndex, PatchEntry* entry);
    void Fail(int32_t code, const std::string& text, int32_t systemError = 0);
    void Checked(int index, bool good);
    void Installed(int index);
    void CountDone(const PatchEntry& entry);  // under lock_
    // A download went on from `bytes` an earlier attempt or run left of
    // `entry`: they count as done, so progress never goes back.
    void NoteResumed(const PatchEntry& entry, int64_t bytes);
    bool StopRequested() const { return stop_.load(); }
    // Sets the stop flag, wakes every waiter and aborts every tracked transfer.
    void StopRun();
    // A started transfer that a stop must reach while it runs: aborted at
    // once when the run is stopping already. Untrack before it goes.
    void Track(RunningTransfer& transfer);
    void Untrack(RunningTransfer& transfer);
    // Waits `pause` before another attempt; false, at once, when the run stops.
    bool PauseBeforeRetry(std::chrono::milliseconds pause);
    bool LimitInForce() const;

    // Configuration.
    std::string listName_ = "patchlist.txt";
    std::string secondDirectory_;
    int checkWorkers_;
    int downloadWorkers_;
    int segments_;
    int timeoutMs_ = 30000;
    int listDeadlineMs_ = kListDeadlineMs;
    int attempts_ = 10;
    uint32_t bufferSize_ = 0x200000;
    int64_t splitThreshold_ = 0xA00000;
    std::string cachePath_;
    bool cacheEnabled_ = false;
    std::shared_ptr<FileInstaller> installer_ = std::make_shared<FileInstaller>();
    std::shared_ptr<RetryPause> retryPause_ = std::make_shared<RetryPause>();
    ListCheck listCheck_;
    std::function<void()> stageObserver_;
    std::string masterUrl_, baseDirectory_, patchUrl_;

    // Run data.
    HttpSession session_;
    HttpConnect connect_;
    std::unique_ptr<PatchHttpDownload> listTransfer_;
    std::string listFile_;  // where the list arrives, beside its name
    std::vector<PatchEntry> entries_;
    bool md5Mode_ = false;
    PatchListTotals totals_;
    PatchCache cache_;
    std::vector<std::unique_ptr<PatchWorker>> workers_;
    PatchWorker::Mode workerMode_ = PatchWorker::kCheck;
    ControllerState controllerState_ = kListTransfer;

    // Guarded by lock_: hand-out index, stop flag, paused flag, limit.
    mutable std::mutex lock_;
    Condition condition_;
    size_t nextIndex_ = 0;
    std::atomic<bool> stop_{false};
    bool paused_ = false;
    int limit_ = -1;

    // Transfers under way; a stop aborts them rather than waiting for their
    // owners to look. Taken after lock_, never before it.
    std::mutex transfersLock_;
    std::vector<RunningTransfer*> transfers_;

    mutable std::mutex errorLock_;
    int32_t resultCode_ = 0;
    int32_t systemError_ = 0;
    std::string errorText_;

    mutable std::mutex bytesDoneLock_;
    int64_t bytesDone_ = 0;  // with the resumed parts
    std::map<std::string, int64_t> resumed_;  // by entry name, until it is done
    int64_t keptBytes_ = 0;

    std::atomic<int32_t> status_{kSucceeded};
    std::atomic<int32_t> phase_{kCheckPhase};
    std::atomic<int32_t> gDone_{0};
    std::atomic<int32_t> processed_{0};
    std::atomic<int32_t> done_{0};
    std::atomic<int32_t> goodAtCheck_{0};
    std::atomic<int32_t> downloaded_{0};
    std::atomic<int32_t> phaseCount_{0};
    std::atomic<int32_t> cacheSaveError_{0};
};

}  // namespace Vorn
