#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "patchuilogic/RemainingTimeEstimator.h"
#include "patchuilogic/UpdateEngineSettings.h"

namespace Vorn {
class PatchManager;
}

// What the update window does: runs one update or full file check with the
// patch engine, samples its counters once a second into the texts and the
// bar the window shows, throttles the engine while the cloud player runs,
// and reports a failure when the run ends.
class ThreadDownloadModel {
public:
    enum class TickResult { Running, Ended };

    static constexpr int kCaptionText = 114;
    static constexpr int kRemainingTimeText = 617;
    static constexpr int kUpdateFailedError = 140;

    explicit ThreadDownloadModel(UpdateEngineSettings settings, RemainingTimeEstimator::Clock clock = {});
    // Stops an engine that still runs.
    ~ThreadDownloadModel();
    ThreadDownloadModel(const ThreadDownloadModel&) = delete;
    ThreadDownloadModel& operator=(const ThreadDownloadModel&) = delete;

    // Creates and starts the engine; a full check deletes the cache first.
    void Start();

    // The window's one-second timer. Ended: the engine is gone (a failure has
    // been shown) and the window closes. While a login dialog is open over
    // the window the end waits for it.
    TickResult Tick(bool loginDialogOpen);

    // The cancel button: ignored while a cancellation runs or after the end.
    void Cancel();

    bool Cancelled() const { return cancelled_; }
    bool Failed() const { return failed_; }

    const std::string& CountText() const { return countText_; }
    const std::string& RemainingText() const { return remainingText_; }
    int Progress() const { return progress_; }
    // Cloud play is offered while the cloud player does not run.
    bool CloudPlayAvailable() const { return cloudPlayAvailable_; }
    const UpdateEngineSettings& EngineSettings() const { return settings_; }
    // The running engine, or none after the end.
    const Vorn::PatchManager* Engine() const { return engine_.get(); }

    // The cloud-play button's checks; shows why play cannot start (612, 611)
    // and answers whether it may.
    static bool CloudPlayAllowed();

private:
    void Throttle(bool cloudRunning);
    void End();

    UpdateEngineSettings settings_;
    std::unique_ptr<Vorn::PatchManager> engine_;
    RemainingTimeEstimator estimator_;
    int64_t sampledBytes_ = 0;
    int64_t sampledKept_ = 0;
    bool cancelled_ = false;
    bool failed_ = false;
    std::string countText_;
    std::string remainingText_;
    int progress_ = 0;
    bool cloudPlayAvailable_ = true;
};
