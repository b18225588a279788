/*
 * Drives one run of the patch engine from a window's timer. Start builds a PatchManager from the
 * engine settings, requires a signed list and starts it. Each Tick reads the engine's counters and
 * updates the count text, the percent and the time-left text, and it halves the workers while the
 * cloud player runs. Once the engine has left the running state and no login dialog is open, Tick
 * calls End. End reports a failure in a box, or writes a cache save error to stderr, and then
 * drops the engine, so later ticks return Ended.
 */
#include "patchuilogic/ThreadDownloadModel.h"

#include <cstdio>

#include "app/GameLauncher.h"
#include "app/SignedFileCheck.h"
#include "host/LauncherUi.h"
#include "host/NumberedError.h"
#include "host/TableMessage.h"
#include "patch/PatchManager.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/SystemCheck.h"

using Vorn::PatchManager;

namespace {

constexpr int kCloudRunningText = 611;
constexpr int kCloudUnsupportedText = 612;

void ShowError(int textNumber)
{
    Ui().ShowMessage(ErrorBoxMessage(textNumber));
}

bool CloudPlayerRunning()
{
    // The cloud player is detected only through an instance lock named kCloudLockName.
    return platform::InstanceLock::Exists(GameLauncher::kCloudLockName);
}

}  // namespace

ThreadDownloadModel::ThreadDownloadModel(UpdateEngineSettings settings, RemainingTimeEstimator::Clock clock)
    : settings_(std::move(settings)), estimator_(kRemainingTimeText, std::move(clock))
{
}

ThreadDownloadModel::~ThreadDownloadModel() = default;

void ThreadDownloadModel::Start()
{
    // A full check starts without the cache file at cachePath.
    if (settings_.fullCheck)
        platform::RemoveFile(settings_.cachePath);
    engine_ = std::make_unique<PatchManager>();
    settings_.Apply(*engine_);
    // Everything is configured before the engine's Start is called.
    RequireSignedList(*engine_);
    engine_->Start(settings_.masterUrl, settings_.baseDirectory, settings_.patchUrl);
}

ThreadDownloadModel::TickResult ThreadDownloadModel::Tick(bool loginDialogOpen)
{
    // After End, engine_ is empty, so every later tick ends at once.
    if (!engine_)
        return TickResult::Ended;
    const PatchManager& engine = *engine_;
    // The status first: once it has left running, the counters read after it are final.
    const int32_t status = engine.GetStatus();
    const int32_t phase = engine.GetPhase();
    const int32_t entries = engine.Entries();
    const int32_t good = engine.GoodAtCheck();
    const int64_t totalBytes = engine.TotalBytes();
    const int64_t bytesDone = engine.BytesDone();
    const int64_t keptBytes = engine.KeptBytes();

    // The check counts what it looked at; the download only what it fetched.
    int32_t shown = engine.Done();
    int32_t shownTotal = entries;
    // For example, with 100 entries, 70 of them good at the check and Done at 75, the download
    // phase shows 5 / 30.
    if (phase == PatchManager::kCheckPhase) {
        shown = engine.Processed();
    } else if (phase == PatchManager::kDownloadPhase) {
        shown -= good;
        shownTotal -= good;
    }
    char count[96];
    // %7d pads the count to seven columns, for example "      5 / 30 (2 / 3)"; four int32 values
    // fit easily in 96 characters.
    std::snprintf(count, sizeof count, "%7d / %d (%d / %d)", shown, shownTotal, phase, engine.PhaseCount());
    countText_ = count;

    if (!estimator_.Started()) {
        // The estimator starts at the first tick that shows progress. The counters read at that
        // moment become the baseline, so bytes from before are not counted toward the rate.
        if (shown > 0) {
            estimator_.Start(totalBytes);
            sampledBytes_ = bytesDone;
            sampledKept_ = keptBytes;
        }
    } else {
        // A resumed part is done without being fetched: it shortens the time
        // left but says nothing about the rate.
        const int64_t kept = keptBytes - sampledKept_;
        estimator_.AddKept(kept);
        // Only the change since the last tick is passed on. For example, if done grew by 500 bytes
        // and kept by 200, the total shrinks by 200 and done grows by 300.
        estimator_.AddDone(bytesDone - sampledBytes_ - kept);
        sampledBytes_ = bytesDone;
        sampledKept_ = keptBytes;
        // The text is cleared on any tick where Text has nothing to show, including a second tick
        // within the same second.
        remainingText_ = estimator_.Text().value_or("");
    }

    const bool cloudRunning = CloudPlayerRunning();
    cloudPlayAvailable_ = !cloudRunning;
    Throttle(cloudRunning);

    // When the total is zero, the last percent is kept and the division is skipped; for example, 3
    // of 4 bytes gives 75.
    if (totalBytes != 0)
        progress_ = static_cast<int>(bytesDone * 100 / totalBytes);

    // An open login dialog keeps the run going even after the engine has stopped, and End reads
    // the engine status again when it runs.
    if (status == PatchManager::kRunning || loginDialogOpen)
        return TickResult::Running;
    End();
    return TickResult::Ended;
}

// The cloud player gets half of the download workers while it runs.
void ThreadDownloadModel::Throttle(bool cloudRunning)
{
    if (!settings_.cloudThreadControl)
        return;
    // Limit(-1) is sent on every tick, and the halved limit only while the cloud player runs. For
    // example, threadNum 8 gives 4, while threadNum 1 gives 0 and no halved limit.
    engine_->Limit(-1);
    if (cloudRunning && settings_.threadNum / 2 > 0)
        engine_->Limit(settings_.threadNum / 2);
}

void ThreadDownloadModel::End()
{
    // A signature refusal is reported under the engine's own result code. Any other failure is
    // reported under kUpdateFailedError, with the file, result code and system error in the
    // detail.
    if (engine_->GetStatus() == PatchManager::kFailed && IsSignatureRefusal(engine_->GetResultCode())) {
        const std::string detail = engine_->GetErrorText();
        ReportError(engine_->GetResultCode(), &detail);
        failed_ = true;
    } else if (engine_->GetStatus() == PatchManager::kFailed) {
        const std::string detail = "Filename   :" + engine_->GetErrorText() + "\n" +
                                   "Error      :" + std::to_string(engine_->GetResultCode()) + "\n" +
                                   "Win32Error :" + std::to_string(engine_->GetSystemErrorCode());
        ReportError(kUpdateFailedError, &detail);
        failed_ = true;
    } else if (const int32_t error = engine_->CacheSaveError()) {
        // The update stands; only the next check is slower. Support needs to know why.
        std::fprintf(stderr, "zarnlauncher: the verified-file cache %s was not saved: %s\n",
                     settings_.cachePath.c_str(), platform::ErrorText(error).c_str());
    }
    engine_->Resume();
    // Resume is called in every outcome before the engine is dropped, which leaves engine_ empty
    // for Tick and Cancel.
    engine_.reset();
}

void ThreadDownloadModel::Cancel()
{
    // Only the first call reaches the engine, and nothing happens once End has run.
    if (cancelled_ || !engine_)
        return;
    engine_->Cancel();
    cancelled_ = true;
}

bool ThreadDownloadModel::CloudPlayAllowed()
{
    // The system check comes first, so an unsupported system shows only that box and never checks
    // for the cloud player.
    if (!platform::IsSupportedSystem()) {
        ShowError(kCloudUnsupportedText);
        return false;
    }
    if (CloudPlayerRunning()) {
        ShowError(kCloudRunningText);
        return false;
    }
    return true;
}
