/*
 * Runs an update inside the main window and turns the download engine's progress into status
 * texts. Start resets the status and the estimator and creates a new ThreadDownloadModel. Each
 * Tick then reads the engine's counts, advances the model once, and reports running, failed or
 * succeeded. The remaining-time estimate begins at the first tick whose byte total is known.
 */
#include "uilogic/InWindowUpdate.h"

#include <cstdio>

#include "host/TextTable.h"
#include "patch/PatchManager.h"

using Vorn::PatchManager;

namespace {

constexpr int kPreparingText = 632;
constexpr int kCheckingText = 633;
constexpr int kDownloadingText = 634;
constexpr int kOtherPhaseText = 129;

template <typename... Values>
std::string Printed(const char* format, Values... values)
{
    // snprintf cuts anything longer than 95 characters.
    char text[96];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

InWindowUpdate::InWindowUpdate(SecondsClock clock) : clock_(clock), estimator_(kRemainingText, clock) {}

InWindowUpdate::~InWindowUpdate() = default;

void InWindowUpdate::Start(bool threadDisplay)
{
    threadDisplay_ = threadDisplay;
    status_ = Status();
    status_.elapsedLabel = Texts().Text(kElapsedLabelText);
    status_.remainingLabel = Texts().Text(kRemainingLabelText);
    estimator_ = RemainingTimeEstimator(kRemainingText, clock_);
    model_ = std::make_unique<ThreadDownloadModel>(UpdateEngineSettings::FromConfiguration(false), clock_);
    startTime_ = clock_();
    model_->Start();
}

InWindowUpdate::Outcome InWindowUpdate::Tick()
{
    // With nothing running, a tick reports success so that a caller stops ticking.
    if (!Running())
        return Outcome::kSucceeded;
    const PatchManager& engine = *model_->Engine();
    const int32_t entries = engine.Entries();
    const int64_t totalBytes = engine.TotalBytes();
    const int64_t bytesDone = engine.BytesDone();
    // The engine is read before model_->Tick advances it, so these texts show the state from
    // before this tick.
    status_.phase = PhaseText(engine.GetPhase(), entries);
    status_.count = Printed("%7d / %d", engine.Done(), entries);
    status_.remaining = RemainingText(totalBytes, bytesDone);

    const bool ended = model_->Tick(false) == ThreadDownloadModel::TickResult::Ended;
    status_.progress = model_->Progress();
    status_.elapsed = ElapsedText();
    if (!ended)
        return Outcome::kRunning;
    return model_->Failed() ? Outcome::kFailed : Outcome::kSucceeded;
}

// The engine reports its check phase from the start; until the list has
// been read there is nothing to check yet.
std::string InWindowUpdate::PhaseText(int32_t phase, int32_t entries) const
{
    if (phase == PatchManager::kCheckPhase)
        return Texts().Text(entries == 0 ? kPreparingText : kCheckingText);
    if (phase == PatchManager::kDownloadPhase)
        return Texts().Text(kDownloadingText);
    return Texts().Text(kOtherPhaseText);
}

std::string InWindowUpdate::ElapsedText() const
{
    if (threadDisplay_) {
        const UpdateEngineSettings& settings = model_->EngineSettings();
        // l(1) needs thread control, a cloud client that ran, and threadNum / 2 of at least 1; for
        // example, threadNum 1 gives 0 and so l(0).
        const bool limited = settings.cloudThreadControl && CloudClientRan() && settings.threadNum / 2 > 0;
        return Printed("t(%d) p(%d) c(%d) l(%d)", settings.downloadWorkers, settings.segments, settings.checkWorkers,
                       limited ? 1 : 0);
    }
    // For example, 3725 seconds gives 01:02:05.
    const int64_t elapsed = clock_() - startTime_;
    return Printed("%02d:%02d:%02d", static_cast<int>(elapsed / 3600), static_cast<int>(elapsed / 60 % 60),
                   static_cast<int>(elapsed % 60));
}

// The estimate counts the bytes from the first tick that knew the total.
std::string InWindowUpdate::RemainingText(int64_t totalBytes, int64_t bytesDone)
{
    // The first tick with a known total only records the baseline bytes, and no estimate is shown
    // until a later tick.
    if (!estimator_.Started()) {
        if (totalBytes > 0) {
            estimator_.Start(totalBytes);
            sampledBytes_ = bytesDone;
        }
        return {};
    }
    // Only the bytes since the last tick are added; for example, samples of 500 and then 800 add
    // 300.
    estimator_.AddDone(bytesDone - sampledBytes_);
    sampledBytes_ = bytesDone;
    return estimator_.Text().value_or(std::string());
}
