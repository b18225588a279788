/*
 * Runs one list download for its window. Start creates the download folder and the downloader,
 * whose events arrive on its threads in OnEvent and only change counters, texts and the outcome
 * under lock_. The window's timer calls Tick, which refreshes the time left and the overall
 * percent while the run goes on; once runState_ is kFinished, it calls Complete, which shows the
 * outcome once. PressCancel marks the run cancelled, so the next event just finishes it and
 * Complete shows nothing. List mode installs each file as it is done; launcher mode leaves the
 * files and replaces the updater at the end.
 */
#include "patchuilogic/ListDownloadModel.h"

#include <algorithm>
#include <cstdio>

#include "app/DocumentsFetch.h"
#include "app/SignedFileCheck.h"
#include "host/LauncherUi.h"
#include "host/NumberedError.h"
#include "host/TextTable.h"
#include "patchuilogic/ListDownloadError.h"
#include "patchuilogic/ListDownloadEvents.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

using Mirev::Http::ListDownloadManager;
using Mirev::Http::ManagerInfo;

namespace {

constexpr int kLauncherUpdatedText = 121;
constexpr int kUpToDateText = 120;
constexpr int kDownloadedText = 119;

void ShowWarning(int textNumber)
{
    Message message;
    message.textNumber = textNumber;
    message.text = Texts().Text(textNumber);
    message.icon = MessageIcon::Warning;
    Ui().ShowWarning(message);
}

// The comparison of the list with the installed files.
std::string CheckingText(int checked, int entries)
{
    char text[64];
    std::snprintf(text, sizeof text, "Checking:%7d / %d", checked, entries);
    return text;
}

}  // namespace

// installer_ is declared after setup_, so it reads the moved-in setup_ and not the emptied
// parameter.
ListDownloadModel::ListDownloadModel(ListDownloadSetup setup, RemainingTimeEstimator::Clock clock)
    : setup_(std::move(setup)),
      installer_(setup_.launcherDirectory, setup_.DownloadDirectory(), setup_.overseas),
      estimator_(kRemainingTimeText, std::move(clock))
{
}

// Stops the downloader before any other member goes, so no callback touches a destroyed member.
ListDownloadModel::~ListDownloadModel()
{
    downloader_.reset();
}

bool ListDownloadModel::Start()
{
    if (setup_.documentDirectory.empty())
        FatalSystemError("CzarnlauncherApp::GetDownloadTempPath/GetDocumentPath");
    {
        std::lock_guard guard(lock_);
        // Set before the downloader exists, so a Tick in between keeps waiting instead of
        // completing.
        runState_ = kRunning;
    }
    // Without its folder the list has nowhere to go; the player must hear
    // why rather than be told that everything was installed.
    if (!platform::CreateDirectories(setup_.DownloadDirectory())) {
        // The error is read at once, before later calls can overwrite it.
        const int error = platform::LastError();
        std::lock_guard guard(lock_);
        FailToStart(kListWriteFailed, error, setup_.DownloadDirectory());
        return false;
    }
    // Runs on the downloader's threads; OnEvent takes the lock itself.
    auto callback = [this](ManagerInfo info) { return OnEvent(info); };
    // List mode installs straight into the launcher folder, taking what the
    // pre-download program fetched ahead of time when it matches.
    downloader_ = std::make_unique<ListDownloadManager>(
        setup_.listUrl, setup_.LocalListPath(), setup_.fileBaseUrl,
        setup_.launcherMode ? setup_.DownloadDirectory() : std::string(), setup_.launcherDirectory, callback);
    RequireSignedList(*downloader_);
    if (!setup_.launcherMode) {
        downloader_->SetLocalSource(setup_.PrecedeDirectory());
        // This model moves each "x.pat" onto "x"; one left over was never moved.
        downloader_->SetOwnerInstallsPatFiles(true);
    }
    if (downloader_->Start())
        return true;
    // No event follows a start that failed.
    const ListStartFailure failure = StartFailure(*downloader_, setup_.LocalListPath(), setup_.listUrl);
    // FailToStart expects the lock to be held; the next Tick then reports the kind.
    std::lock_guard guard(lock_);
    FailToStart(failure.kind, failure.code, failure.file);
    return false;
}

void ListDownloadModel::FailToStart(int kind, int64_t code, const std::string& fileName)
{
    errorKind_ = kind;
    errorCode_ = code;
    errorFile_ = fileName;
    runState_ = kFinished;
}

// After a cancellation, any event just ends the run, and nothing else is recorded. Every event is
// answered with 0.
int ListDownloadModel::OnEvent(ManagerInfo info)
{
    std::lock_guard guard(lock_);
    if (cancelled_) {
        runState_ = kFinished;
        return 0;
    }
    if (IsListErrorEvent(info.type) || info.type == ManagerInfo::kListRefused) {
        // The event's type is kept as the error kind, and the downloader is cancelled.
        StopWith(info.type, info.value, EventFileName(info));
        return 0;
    }
    switch (info.type) {
    case ManagerInfo::kCompared:
        OnListCompared(info.value);
        break;
    case ManagerInfo::kFileData: {
        // The bar follows the file as it arrives, not only when it is done.
        currentFileBytes_ = info.total;
        NoteKept(info);
        UpdateStagePercent();
        char text[128];
        std::snprintf(text, sizeof text, "ファイル数:%7d / %d (%3d %%)", filesFinished_, totalFiles_,
                      (filesFinished_ + 1) * 100 / (totalFiles_ + 1));
        countText_ = text;
        break;
    }
    case ManagerInfo::kFileDone:
        OnFileDone(info);
        break;
    case ManagerInfo::kAllDone:
        // Launcher mode replaces the updater only when a file came. A run with no files clears the
        // counters.
        if (filesFinished_ > 0) {
            nothingToInstall_ = false;
            if (setup_.launcherMode)
                installer_.ReplaceUpdater();
        } else {
            filesFinished_ = totalFiles_ = 0;
            bytesFinished_ = 0;
        }
        runState_ = kFinished;
        break;
    case ManagerInfo::kCancelled:
        runState_ = kFinished;
        break;
    default:
        break;
    }
    return 0;
}

void ListDownloadModel::OnListCompared(int64_t totalBytes)
{
    listRead_ = true;
    totalBytes_ = totalBytes;
    filesFinished_ = 0;
    bytesFinished_ = 0;
    currentFileBytes_ = 0;
    currentFileKept_ = 0;
    // Each list entry is counted as one file in the count text and the launcher-mode overall
    // percent.
    totalFiles_ = downloader_->GetEntryCount();
    countText_ = CheckingText(downloader_->GetCheckedCount(), totalFiles_);
    if (totalBytes_ <= 0) {
        // The downloader's end event follows.
        nothingToInstall_ = true;
        return;
    }
    if (setup_.launcherMode)
        installer_.RemoveLauncherLeftovers();
    else
        platform::RemoveFile(setup_.documentDirectory + ListDownloadSetup::kVersionFileName);
    estimator_.Start(totalBytes_);
}

void ListDownloadModel::OnFileDone(const ManagerInfo& info)
{
    bytesFinished_ += info.total;
    currentFileBytes_ = 0;
    // NoteKept runs before currentFileKept_ is reset, so the file's last change to the kept part
    // is counted. Only fetched bytes feed the rate. For a 1000-byte file resumed at 400, AddKept
    // gets 400 in total and AddDone 600.
    NoteKept(info);
    estimator_.AddDone(info.total - info.kept);
    currentFileKept_ = 0;
    UpdateStagePercent();
    ++filesFinished_;
    if (setup_.launcherMode)
        return;
    const std::string downloaded = EventFileName(info);
    int systemError = 0;
    // A failed move ends the run with the system error and the file's path.
    if (!installer_.Install(downloaded, systemError))
        StopWith(kListMoveFailed, systemError, downloaded);
}

// A resumed part is done without being fetched: it shortens the time left
// but says nothing about the rate. A part thrown away (a failed check, a
// server that sends the whole file) is to be fetched again.
void ListDownloadModel::NoteKept(const ManagerInfo& info)
{
    // Only the change since the last event is passed on. If kept falls from 400 to 0,
    // AddKept(-400) puts those bytes back in the time left.
    estimator_.AddKept(info.kept - currentFileKept_);
    currentFileKept_ = info.kept;
}

void ListDownloadModel::UpdateStagePercent()
{
    if (totalBytes_ <= 0) {
        stagePercent_ = 100;
        return;
    }
    // Clamped so the stage never passes 100. With 1000 of 4000 bytes done and 500 on the way, it
    // gives 1500*100/4000 = 37.
    const int64_t done = std::min(bytesFinished_ + currentFileBytes_, totalBytes_);
    stagePercent_ = static_cast<int>(done * 100 / totalBytes_);
}

// Callers hold the lock.
void ListDownloadModel::StopWith(int kind, int64_t code, const std::string& fileName)
{
    downloader_->Cancel();
    errorKind_ = kind;
    errorCode_ = code;
    errorFile_ = fileName;
    runState_ = kFinished;
}

ListDownloadModel::TickResult ListDownloadModel::Tick()
{
    {
        std::lock_guard guard(lock_);
        // Once Complete has run, every later tick returns Completed and nothing is shown again.
        if (completed_)
            return TickResult::Completed;
        if (runState_ != kFinished) {
            // In list mode, until the compared event arrives, the count shows the downloader's
            // checking progress.
            if (!setup_.launcherMode && downloader_ && downloader_->GetEntryCount() > 0 && !listRead_)
                countText_ = CheckingText(downloader_->GetCheckedCount(), downloader_->GetEntryCount());
            if (auto text = estimator_.Text())
                remainingText_ = std::move(*text);
            // Launcher mode gives 60% to bytes and 30% to files, above a floor of 10. Stage 50
            // with 2 of 4 files gives 30 + 15 + 10 = 55. List mode gives 90% to bytes: stage 50
            // gives 55.
            const int overall = setup_.launcherMode
                                    ? stagePercent_ * 60 / 100 +
                                          (totalFiles_ > 0 ? filesFinished_ * 100 / totalFiles_ : 0) * 30 / 100 + 10
                                    : stagePercent_ * 90 / 100 + 10;
            overallPercent_ = std::min(overall, 100);
            return TickResult::Continue;
        }
    }
    // Called outside the lock: Complete and FetchVersion take the non-recursive lock themselves.
    return Complete();
}

ListDownloadModel::TickResult ListDownloadModel::Complete()
{
    bool nothingToInstall;
    int kind;
    int64_t code;
    std::string file;
    {
        std::lock_guard guard(lock_);
        // Set first, so the outcome is shown at most once.
        completed_ = true;
        overallPercent_ = 100;
        // A cancelled run keeps its window open for the cancellation window to close.
        if (cancelled_)
            return TickResult::Completed;
        nothingToInstall = nothingToInstall_;
        kind = errorKind_;
        code = errorCode_;
        file = errorFile_;
    }

    if (kind != kListNoError) {
        ReportListDownloadError(kind, code, file);
    } else if (setup_.launcherMode) {
        if (!nothingToInstall)
            ShowWarning(kLauncherUpdatedText);
    } else if (setup_.skipVersionCheck || FetchVersion()) {
        if (!nothingToInstall)
            ShowWarning(kDownloadedText);
        else if (!setup_.report)
            ShowWarning(kUpToDateText);
        else if (setup_.skipVersionCheck && setup_.offerPredownload)
            setup_.offerPredownload();
    }
    return TickResult::Close;
}

// The fetch shows its own error box; the callers see the kind.
bool ListDownloadModel::FetchVersion()
{
    int code = 0;
    if (FetchToDocuments(setup_.documentDirectory, setup_.versionUrl, ListDownloadSetup::kVersionFileName, &code))
        return true;
    std::lock_guard guard(lock_);
    // errorFile_ stays as it was.
    errorKind_ = kListVersionCheckFailed;
    errorCode_ = code;
    return false;
}

ListDownloadModel::CancelResult ListDownloadModel::PressCancel()
{
    std::lock_guard guard(lock_);
    // A finished run, including one whose start failed, just closes the window.
    if (runState_ == kFinished)
        return CancelResult::Close;
    // Before Start has made a downloader, the button does nothing.
    if (!downloader_)
        return CancelResult::Nothing;
    downloader_->Cancel();
    cancelled_ = true;
    // Set now: the cancellation window may close this one before the run
    // has finished, and the callers must not take that for an installation.
    errorKind_ = kListCancelled;
    return CancelResult::ShowCancelWindow;
}

// Each getter takes the lock, because the downloader's threads write these fields.
int ListDownloadModel::GetRunState() const
{
    std::lock_guard guard(lock_);
    return runState_;
}

bool ListDownloadModel::Cancelled() const
{
    std::lock_guard guard(lock_);
    return cancelled_;
}

bool ListDownloadModel::NothingToInstall() const
{
    std::lock_guard guard(lock_);
    return nothingToInstall_;
}

int ListDownloadModel::ErrorKind() const
{
    std::lock_guard guard(lock_);
    return errorKind_;
}

int64_t ListDownloadModel::ErrorCode() const
{
    std::lock_guard guard(lock_);
    return errorCode_;
}

std::string ListDownloadModel::ErrorFile() const
{
    std::lock_guard guard(lock_);
    return errorFile_;
}

int ListDownloadModel::OverallPercent() const
{
    std::lock_guard guard(lock_);
    return overallPercent_;
}

int ListDownloadModel::StagePercent() const
{
    std::lock_guard guard(lock_);
    return stagePercent_;
}

std::string ListDownloadModel::CountText() const
{
    std::lock_guard guard(lock_);
    return countText_;
}

std::string ListDownloadModel::RemainingText() const
{
    std::lock_guard guard(lock_);
    return remainingText_;
}
