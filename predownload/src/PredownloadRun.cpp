/*
 * Runs the pre-download through the lists one at a time. StartList builds a ListDownloadManager
 * for the list at index_. Its events come back through OnEvent on the downloader's threads and
 * only update counters and state under lock_. Tick, on the window thread, turns kListEnded into
 * the next list, the closing message or the record. StopWith keeps the first error, cancels the
 * downloader and ends the list, so every failure reaches the player on the next tick. The state
 * goes from kIdle to kRunning and kListEnded for each list, and finally to kDone, after which
 * events change nothing.
 */
#include "predownload/PredownloadRun.h"

#include <cstdio>

#include "foundation/Stream/StreamResult.h"
#include "host/Deployment.h"
#include "patchuilogic/ListDownloadEvents.h"
#include "foundation/Stream/SafeSaveWriter.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

using Mirev::Http::ListDownloadManager;
using Mirev::Http::ManagerInfo;

// The downloader's error events and a failed start keep their kinds here.
static_assert(int{PredownloadRun::kWriteFailed} == int{Mirev::Http::ManagerInfo::kWriteFailed} &&
              int{PredownloadRun::kNetworkError} == int{Mirev::Http::ManagerInfo::kNetworkError});

namespace {

// A downloaded file is installed under its name without ".pat".
std::string InstalledName(const std::string& downloadedPath)
{
    // Only a trailing ".pat" is removed: "data/a.pak.pat" gives "data/a.pak", while a name without
    // it, or one shorter than the suffix, comes back unchanged.
    const std::string suffix = ListFileInstaller::kPatSuffix;
    if (downloadedPath.size() >= suffix.size() &&
        downloadedPath.compare(downloadedPath.size() - suffix.size(), suffix.size(), suffix) == 0)
        return downloadedPath.substr(0, downloadedPath.size() - suffix.size());
    return downloadedPath;
}

// A list name from the command line is joined to the "_precede" folder as it
// is: it must stay a plain relative path there.
bool SafeListName(const std::string& name)
{
    // Both a name the check refuses and one it would rewrite count as unsafe, so only a name
    // already in plain relative form is used.
    const auto relative = platform::SafeRelativePath(name);
    return relative && *relative == name;
}

// The launcher's deployment file sits beside this program too.
SignedFileCheck SignaturesBeside(const std::string& programFolder, const std::string& dataFolder)
{
    // The file's settings are loaded onto the built-in deployment; the keys that result decide the
    // signature check, whose replay store is in the data folder.
    Deployment deployment = CurrentDeployment();
    LoadDeploymentFile(programFolder + "zarn_deployment.txt", deployment);
    return SignedFileCheck(deployment.signatureKeys, dataFolder);
}

}  // namespace

// The members are initialized in declaration order, which this list relies on: precedeFolder_ is
// built from programFolder_, and the signature check reads commandLine_'s data folder. The
// installer gets the "_precede" folder for both of its folders.
PredownloadRun::PredownloadRun(PredownloadCommandLine commandLine, std::string programFolder, const TextTable& texts)
    : commandLine_(std::move(commandLine)), programFolder_(std::move(programFolder)),
      precedeFolder_(programFolder_ + kPrecedeFolderName + "/"), texts_(texts),
      installer_(precedeFolder_, precedeFolder_, false),
      signatures_(SignaturesBeside(programFolder_, commandLine_.dataFolder)), checkingText_("0 %"),
      downloadingText_("0 %")
{
}

PredownloadRun::~PredownloadRun()
{
    // The reset in the body happens before any member is destroyed, so no event can run against
    // lock_ or state that is already gone.
    downloader_.reset();
}

bool PredownloadRun::Prepare()
{
    // Without lists no folder is made, and the window closes without a message.
    if (commandLine_.listNames.empty())
        return false;
    // The first tick tells the player; no list starts.
    if (!platform::CreateDirectories(precedeFolder_)) {
        // The system error is read right after the failed call, before anything else runs.
        const int error = platform::LastError();
        std::lock_guard guard(lock_);
        StopWith(kWriteFailed, error, precedeFolder_);
    }
    // This is true even after a failure: the window stays open so that its first tick can show the
    // kWriteFailed message.
    return true;
}

void PredownloadRun::StartList()
{
    std::unique_ptr<ListDownloadManager> finished;
    std::string name;
    {
        std::lock_guard guard(lock_);
        // After any error no further list starts; the error stays for Tick to report.
        if (errorKind_ != kNoError)
            return;
        runState_ = kRunning;
        // The checking progress restarts for each list; the download counters are reset by the new
        // downloader's kStarting event.
        checkDone_ = checkTotal_ = 0;
        finished = std::move(downloader_);
        // Tick advances index_ only while another list remains, and Prepare refuses an empty list,
        // so the index is always in range here.
        name = commandLine_.listNames[index_];
    }
    // Outside the lock: its last events may still be waiting for it.
    finished.reset();

    // An unsafe name ends the run before any request is made.
    if (!SafeListName(name)) {
        std::lock_guard guard(lock_);
        StopWith(kUnsafeName, 0, name);
        return;
    }
    // The list is fetched from the base plus its name into the same name under "_precede", and its
    // files go into "_precede"; each event is handed to OnEvent.
    auto downloader = std::make_unique<ListDownloadManager>(
        commandLine_.baseUrl + name, precedeFolder_ + name, commandLine_.baseUrl, std::string(), precedeFolder_,
        [this](ManagerInfo info) { return OnEvent(info); });
    // A file the game already has unchanged is copied from the game folder
    // instead of being fetched.
    downloader->SetLocalSource(programFolder_);
    RequireSignedList(*downloader, signatures_);
    // The raw pointer is kept for Start, which must run without the lock; only this thread
    // replaces downloader_, so the pointer stays valid.
    ListDownloadManager* starting = downloader.get();
    {
        std::lock_guard guard(lock_);
        downloader_ = std::move(downloader);
    }
    // Its first event comes on this thread, so the lock must be free.
    if (!starting->Start()) {
        // A failed start is given the kind, code and file of the downloader's own error events,
        // and the next tick reports it.
        const ListStartFailure failure = StartFailure(*starting, precedeFolder_ + name, commandLine_.baseUrl + name);
        std::lock_guard guard(lock_);
        StopWith(failure.kind, failure.code, failure.file);
    }
}

int PredownloadRun::OnEvent(ManagerInfo info)
{
    std::lock_guard guard(lock_);
    // The outcome has been shown; a late event of the stopped downloader
    // must not bring it back for a second box.
    if (runState_ == kDone)
        return 0;
    // After a cancel or an error, each further event only marks the list ended, so that Tick acts
    // on it.
    if (cancelled_ || errorKind_ != kNoError) {
        runState_ = kListEnded;
        return 0;
    }
    // The event's value becomes the code shown to the player, for example the HTTP status for
    // kinds 10 and 11.
    if (IsListErrorEvent(info.type)) {
        StopWith(info.type, info.value, EventFileName(info));
        return 0;
    }
    switch (info.type) {
    // A new list starts from zero files, bytes and percent.
    case ManagerInfo::kStarting:
        fileCount_ = filesFinished_ = 0;
        byteTotal_ = 0;
        downloadPercent_ = 0;
        break;
    case ManagerInfo::kCompared:
        OnListRead(info.value);
        break;
    case ManagerInfo::kFileDone:
        OnFileDone(EventFileName(info));
        break;
    case ManagerInfo::kAllDone:
        // The download percentage becomes 100 even when the list had nothing to fetch.
        downloadPercent_ = 100;
        runState_ = kListEnded;
        break;
    case ManagerInfo::kCancelled:
        runState_ = kListEnded;
        break;
    case ManagerInfo::kListRefused:
        // A refused list's value is the launcher's numbered error, which ErrorMessage turns into
        // its text.
        StopWith(kSignatureRefused, info.value, EventFileName(info));
        break;
    default:
        break;
    }
    return 0;
}

void PredownloadRun::OnListRead(int64_t totalBytes)
{
    // The downloader skips lines it cannot use; a name that would leave the
    // folder means the list is not to be trusted at all.
    const auto rejected = downloader_->RejectedEntries();
    if (!rejected.empty()) {
        StopWith(kUnsafeName, 0, rejected.front());
        return;
    }
    if (totalBytes <= 0)
        return;  // nothing to fetch: the end event follows at once
    // fileCount_ is the number of list entries and is the denominator of the download percentage.
    byteTotal_ = totalBytes;
    fileCount_ = downloader_->GetEntryCount();
}

void PredownloadRun::OnFileDone(const std::string& downloadedPath)
{
    ++filesFinished_;
    // Example: the 3rd of 4 files gives 3 * 100 / 4 = 75. Integer division rounds down, and when
    // no file count is known the result is 100.
    downloadPercent_ = fileCount_ > 0 ? filesFinished_ * 100 / fileCount_ : 100;
    int systemError = 0;
    // Each finished file is installed at once; on failure the message names the file without
    // ".pat".
    if (!installer_.Install(downloadedPath, systemError))
        StopWith(kWriteFailed, systemError, InstalledName(downloadedPath));
}

void PredownloadRun::StopWith(int kind, int64_t code, const std::string& fileName)
{
    // A later call leaves the kind, code and file alone, but still cancels and ends the list.
    if (errorKind_ == kNoError) {
        errorKind_ = kind;
        errorCode_ = code;
        errorFile_ = fileName;
    }
    // downloader_ can be null when the failure comes before any list started, as in Prepare.
    if (downloader_)
        downloader_->Cancel();
    runState_ = kListEnded;
}

PredownloadRun::TickResult PredownloadRun::Tick()
{
    std::unique_lock guard(lock_);
    if (runState_ == kListEnded) {
        // An error takes precedence over a cancel and over finishing. It is shown once, and kDone
        // then makes later events and ticks do nothing.
        if (errorKind_ != kNoError) {
            runState_ = kDone;
            const Message message = ErrorMessage();
            // The lock is released before the message box, because the box blocks while the
            // downloader's events still need lock_.
            guard.unlock();
            Ui().ShowMessage(message);
            return TickResult::Close;
        }
        if (!cancelled_) {
            // With two lists, index 0 moves to 1 and starts the second list, while index 1 goes to
            // the record and the finished message.
            if (index_ + 1 >= commandLine_.listNames.size()) {
                guard.unlock();
                return FinishLastList();
            }
            ++index_;
            guard.unlock();
            StartList();
            return TickResult::Continue;
        }
        if (!cancelReported_) {
            cancelReported_ = true;
            runState_ = kDone;
            guard.unlock();
            Ui().ShowMessage(ClosingMessage(kCancelledText, texts_.Text(kCancelledText)));
            return TickResult::Close;
        }
        return TickResult::Continue;
    }
    // While idle, done or cancelled, the texts stay as they are.
    if (runState_ != kRunning || cancelled_)
        return TickResult::Continue;

    // The check counts are read only once the list's entries are known; until then they stay at
    // the 0 that StartList set.
    if (downloader_ && downloader_->GetEntryCount() > 0) {
        checkDone_ = downloader_->GetCheckedCount();
        checkTotal_ = downloader_->GetEntryCount();
    }
    // Each list is an equal share of 100 %. Example: with 2 lists, at index 1 with half the
    // entries checked, the result is (100 + 50) / 2 = 75.0 %.
    const double lists = static_cast<double>(commandLine_.listNames.size());
    const double before = static_cast<double>(index_) * 100.0;
    const double checked = checkTotal_ > 0 ? checkDone_ * 100.0 / checkTotal_ : 0.0;
    checkingText_ = PercentText((before + checked) / lists);
    downloadingText_ = PercentText((before + downloadPercent_) / lists);
    return TickResult::Continue;
}

PredownloadRun::TickResult PredownloadRun::FinishLastList()
{
    {
        std::lock_guard guard(lock_);
        // kDone is set before the record is written, so late events cannot change the outcome
        // while the message is up.
        runState_ = kDone;
        checkingText_ = downloadingText_ = PercentText(100.0);
    }
    // Only a written record gets the finished message; otherwise the write-failed text is shown,
    // followed by the record's path.
    if (WriteRecord())
        Ui().ShowMessage(ClosingMessage(kFinishedText, texts_.Text(kFinishedText)));
    else
        Ui().ShowMessage(ClosingMessage(kWriteFailedText, texts_.Text(kWriteFailedText) + "\n" + RecordPath()));
    return TickResult::Close;
}

// The launcher reads the version and the part from the first line.
bool PredownloadRun::WriteRecord() const
{
    // Example: version "9.9.9" and part "2" give the line "9.9.9\t2", with no line end.
    const std::string line = commandLine_.version + "\t" + commandLine_.current;
    Mirev::Stream::Win32::SafeSaveWriter writer(RecordPath());
    return writer.WriteAll(line.data(), line.size()) == Mirev::Stream::kStreamDone;
}

Message PredownloadRun::ErrorMessage() const
{
    Message message;
    message.captionNumber = kErrorCaption;
    message.caption = texts_.Text(kErrorCaption);
    message.icon = MessageIcon::Error;
    // 64 bytes are enough for either detail line, since each holds a single int.
    char detail[64];
    switch (errorKind_) {
    case kListHttpStatus:
    case kFileHttpStatus:
        // The file name follows the status on a line of its own.
        std::snprintf(detail, sizeof detail, "HTTP Status:%d\n", static_cast<int>(errorCode_));
        message.textNumber = kDownloadFailedText;
        message.text = texts_.Text(kDownloadFailedText) + detail + errorFile_;
        break;
    case kWriteFailed:
        message.textNumber = kWriteFailedText;
        message.text = texts_.Text(kWriteFailedText) + errorFile_;
        break;
    case kSignatureRefused: {
        message.errorCode = static_cast<int>(errorCode_);
        // A missing or outdated signature has its own text; every other code gets the mismatch
        // text.
        message.textNumber = errorCode_ == SignedFileCheck::kSignatureMissing    ? kSignatureMissingText
                             : errorCode_ == SignedFileCheck::kSignatureOutdated ? kSignatureOutdatedText
                                                                                 : kSignatureMismatchText;
        // Example: code 151 gives the text, then the file on the next line, then "[No.151]".
        message.text =
            texts_.Text(message.textNumber) + "\n" + errorFile_ + "\n[No." + std::to_string(errorCode_) + "]";
        break;
    }
    case kUnsafeName:
        message.textNumber = kDownloadFailedText;
        message.text = texts_.Text(kDownloadFailedText) + errorFile_;
        break;
    // Every other kind, kNetworkError and kVerificationFailed included, shows its code as a
    // WinHTTP error, with no file name.
    default:
        std::snprintf(detail, sizeof detail, "WinHTTP Error:%d", static_cast<int>(errorCode_));
        message.textNumber = kDownloadFailedText;
        message.text = texts_.Text(kDownloadFailedText) + detail;
        break;
    }
    return message;
}

Message PredownloadRun::ClosingMessage(int textNumber, const std::string& text) const
{
    // Closing messages carry the fixed English caption, not a text from the table.
    Message message;
    message.textNumber = textNumber;
    message.caption = kCaption;
    message.text = text;
    message.icon = MessageIcon::Information;
    return message;
}

bool PredownloadRun::PressCancel()
{
    std::lock_guard guard(lock_);
    // The button is refused before a list runs, after the list has ended, and when pressed a
    // second time, since cancelled_ is never reset.
    if (runState_ != kRunning || cancelled_ || !downloader_)
        return false;
    downloader_->Cancel();
    cancelled_ = true;
    return true;
}

std::string PredownloadRun::PercentText(double percent)
{
    char text[32];
    // Example: 75.0 gives "75.0 %" and 100.0 gives "100.0 %"; the starting "0 %" is not made here.
    std::snprintf(text, sizeof text, "%3.1f %%", percent);
    return text;
}

std::string PredownloadRun::CheckingText() const
{
    // The text is copied under the lock because Tick rewrites it on every tick.
    std::lock_guard guard(lock_);
    return checkingText_;
}

std::string PredownloadRun::DownloadingText() const
{
    std::lock_guard guard(lock_);
    return downloadingText_;
}

int PredownloadRun::ListIndex() const
{
    std::lock_guard guard(lock_);
    return static_cast<int>(index_);
}

int PredownloadRun::GetRunState() const
{
    std::lock_guard guard(lock_);
    return runState_;
}

bool PredownloadRun::Cancelled() const
{
    std::lock_guard guard(lock_);
    return cancelled_;
}

int PredownloadRun::GetErrorKind() const
{
    std::lock_guard guard(lock_);
    return errorKind_;
}

int64_t PredownloadRun::GetErrorCode() const
{
    std::lock_guard guard(lock_);
    return errorCode_;
}

std::string PredownloadRun::GetErrorFile() const
{
    std::lock_guard guard(lock_);
    return errorFile_;
}
