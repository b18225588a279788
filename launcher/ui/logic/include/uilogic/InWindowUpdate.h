#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "patchuilogic/RemainingTimeEstimator.h"
#include "patchuilogic/ThreadDownloadModel.h"
#include "uilogic/SecondsClock.h"

// An update that runs inside the main window after the update window left
// the game out of date. The engine runs as in the update window (settings,
// cloud throttle, numbered error 140 when it fails); this adds the texts of
// the main window's status area, sampled once a second.
class InWindowUpdate {
public:
    static constexpr int kElapsedLabelText = 454;
    static constexpr int kRemainingLabelText = 455;
    static constexpr int kRemainingText = 635;

    // What the status area shows.
    struct Status {
        std::string elapsedLabel;    // text 454
        std::string remainingLabel;  // text 455
        std::string phase;           // 632 preparing, 633 checking, 634 downloading, else 129
        std::string count;           // "%7d / %d": files done, files in all
        std::string elapsed;         // "hh:mm:ss" since the start, or the worker counts
        std::string remaining;       // text 635, empty while the estimator has no estimate
        int progress = 0;            // 0 to 100
    };

    enum class Outcome { kRunning, kSucceeded, kFailed };

    explicit InWindowUpdate(SecondsClock clock);
    ~InWindowUpdate();
    InWindowUpdate(const InWindowUpdate&) = delete;
    InWindowUpdate& operator=(const InWindowUpdate&) = delete;

    // Creates, configures and starts the engine. With `threadDisplay` the
    // elapsed time gives way to the worker counts.
    void Start(bool threadDisplay);
    // Timer 3: samples the engine and answers whether the run has ended; a
    // failure has then been shown.
    Outcome Tick();

    bool Running() const { return model_ && model_->Engine(); }
    // Whether the cloud client ran at the last tick.
    bool CloudClientRan() const { return model_ && !model_->CloudPlayAvailable(); }
    const Status& CurrentStatus() const { return status_; }

private:
    std::string PhaseText(int32_t phase, int32_t entries) const;
    std::string ElapsedText() const;
    std::string RemainingText(int64_t totalBytes, int64_t bytesDone);

    SecondsClock clock_;
    std::unique_ptr<ThreadDownloadModel> model_;
    RemainingTimeEstimator estimator_;
    int64_t startTime_ = 0;
    int64_t sampledBytes_ = 0;
    bool threadDisplay_ = false;
    Status status_;
};
