#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "http/ListDownloadManager.h"
#include "patchuilogic/ListDownloadSetup.h"
#include "patchuilogic/ListFileInstaller.h"
#include "patchuilogic/RemainingTimeEstimator.h"

// What the list download window does: runs the list downloader, installs what
// it brings, turns its events into the bars and texts the window shows, and
// at the end tells the player the outcome. The downloader's events arrive on
// its threads and only change the state under the lock; everything the
// player sees happens in Tick on the window thread.
class ListDownloadModel {
public:
    enum RunState : int { kNotStarted = 0, kRunning = 1, kFinished = 2 };
    enum class TickResult { Continue, Completed, Close };
    enum class CancelResult { Close, ShowCancelWindow, Nothing };

    static constexpr int kProgressText = 114;
    static constexpr int kStatusText = 115;
    static constexpr int kRemainingTimeText = 617;

    explicit ListDownloadModel(ListDownloadSetup setup, RemainingTimeEstimator::Clock clock = {});
    // Stops the downloader; no event follows.
    ~ListDownloadModel();
    ListDownloadModel(const ListDownloadModel&) = delete;
    ListDownloadModel& operator=(const ListDownloadModel&) = delete;

    // Creates the download folder and starts the downloader. False when
    // either failed: the run has then finished with the error's kind, which
    // the next Tick shows. Ends the process when the data folder is unknown.
    bool Start();

    // The window's timer. Completed: the run was cancelled and the window
    // stays for the cancellation window to close it. Close: the outcome has
    // been shown and the window closes.
    TickResult Tick();

    // The cancel button.
    CancelResult PressCancel();

    // Results the callers read.
    int GetRunState() const;
    bool Cancelled() const;
    bool NothingToInstall() const;
    int ErrorKind() const;
    int64_t ErrorCode() const;
    std::string ErrorFile() const;

    // What the window draws.
    int OverallPercent() const;
    int StagePercent() const;
    std::string CountText() const;
    std::string RemainingText() const;

    const ListDownloadSetup& Setup() const { return setup_; }

private:
    int OnEvent(Mirev::Http::ManagerInfo info);
    void OnListCompared(int64_t totalBytes);
    void OnFileDone(const Mirev::Http::ManagerInfo& info);
    void NoteKept(const Mirev::Http::ManagerInfo& info);
    void StopWith(int kind, int64_t code, const std::string& fileName);
    void FailToStart(int kind, int64_t code, const std::string& fileName);
    void UpdateStagePercent();
    TickResult Complete();
    bool FetchVersion();

    const ListDownloadSetup setup_;
    const ListFileInstaller installer_;

    mutable std::mutex lock_;
    int runState_ = kNotStarted;
    bool completed_ = false;
    bool cancelled_ = false;
    bool nothingToInstall_ = false;
    bool listRead_ = false;
    int errorKind_ = 0;
    int64_t errorCode_ = 0;
    std::string errorFile_;
    int filesFinished_ = 0;
    int totalFiles_ = 0;
    int64_t totalBytes_ = 0;
    int64_t bytesFinished_ = 0;
    int64_t currentFileBytes_ = 0;  // of the file on its way
    int64_t currentFileKept_ = 0;   // of those, taken from the disk as the estimator has it
    int stagePercent_ = 0;
    int overallPercent_ = 0;
    std::string countText_;
    std::string remainingText_;
    RemainingTimeEstimator estimator_;

    // Last, so that it goes first: its events use everything above.
    std::unique_ptr<Mirev::Http::ListDownloadManager> downloader_;
};
