#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/SignedFileCheck.h"
#include "host/LauncherUi.h"
#include "host/TextTable.h"
#include "http/ListDownloadManager.h"
#include "patchuilogic/ListFileInstaller.h"
#include "predownload/PredownloadCommandLine.h"

// What the pre-download window does: fetches the lists of the command line
// one after another into the "_precede" folder, turns the downloader's events
// into the two percentages, and at the end records the finished part in
// "precede.txt" and tells the player the outcome through Ui(). The
// downloader's events arrive on its threads and only change the state under
// the lock; lists start and messages show in Tick, on the window thread.
class PredownloadRun {
public:
    enum RunState : int { kIdle = 0, kRunning = 1, kListEnded = 2, kDone = 3 };
    // 10 to 14 are the downloader's own error events; 12 also stands for a
    // downloaded file that could not be moved into place.
    enum ErrorKind : int {
        kNoError = 0,
        kListHttpStatus = 10,
        kFileHttpStatus = 11,
        kWriteFailed = 12,
        kNetworkError = 13,
        kVerificationFailed = 14,
        kUnsafeName = 15,  // a list name or a name in a list would leave the "_precede" folder
        kSignatureRefused = 16,  // code: the launcher's numbered error (150 to 152), file: the detail
    };
    enum class TickResult { Continue, Close };

    static constexpr int kDownloadFailedText = 132;
    static constexpr int kWriteFailedText = 133;
    static constexpr int kErrorCaption = 134;
    static constexpr int kFinishedText = 135;
    static constexpr int kCancelledText = 136;
    // The texts of the launcher's errors 150 to 152, in this program's table.
    static constexpr int kSignatureMissingText = 137;
    static constexpr int kSignatureMismatchText = 138;
    static constexpr int kSignatureOutdatedText = 139;
    static constexpr const char* kCaption = "ZARN precede downloader";
    static constexpr const char* kPrecedeFolderName = "_precede";
    static constexpr const char* kRecordFile = "precede.txt";

    // `programFolder` ends with the separator; `texts` outlives the run. The
    // lists must be signed when the deployment file beside the program pins
    // a key, as for the launcher, with the same replay store in the data folder.
    PredownloadRun(PredownloadCommandLine commandLine, std::string programFolder, const TextTable& texts);
    // Stops the downloader; no event follows.
    ~PredownloadRun();
    PredownloadRun(const PredownloadRun&) = delete;
    PredownloadRun& operator=(const PredownloadRun&) = delete;

    // The window opens: creates the "_precede" folder. False when there is no
    // list to fetch (the window then closes). A folder that cannot be made
    // ends the run with kWriteFailed, which the first tick shows.
    bool Prepare();
    // Starts the list at the current index.
    void StartList();
    // The window's 500 ms timer. Close: the outcome has been shown.
    TickResult Tick();
    // The cancel button; true when it took effect (the button is then disabled).
    bool PressCancel();

    // What the window shows.
    std::string CheckingText() const;
    std::string DownloadingText() const;

    // The state, for the window and the tests.
    int ListIndex() const;
    int GetRunState() const;
    bool Cancelled() const;
    int GetErrorKind() const;
    int64_t GetErrorCode() const;
    std::string GetErrorFile() const;
    const std::string& PrecedeFolder() const { return precedeFolder_; }
    std::string RecordPath() const { return commandLine_.dataFolder + kRecordFile; }
    // The program's texts, and its bundle's images.
    const TextTable& Texts() const { return texts_; }

    // "%3.1f %%".
    static std::string PercentText(double percent);

    // The downloader's events, on its threads. Once the outcome has been
    // shown they change nothing.
    int OnEvent(Mirev::Http::ManagerInfo info);

private:
    void OnListRead(int64_t totalBytes);
    void OnFileDone(const std::string& downloadedPath);
    // Under the lock. The first error of a list is the one reported.
    void StopWith(int kind, int64_t code, const std::string& fileName);
    Message ErrorMessage() const;
    Message ClosingMessage(int textNumber, const std::string& text) const;
    TickResult FinishLastList();
    bool WriteRecord() const;

    const PredownloadCommandLine commandLine_;
    const std::string programFolder_;
    const std::string precedeFolder_;
    const TextTable& texts_;
    const ListFileInstaller installer_;
    const SignedFileCheck signatures_;

    mutable std::mutex lock_;
    size_t index_ = 0;
    int runState_ = kIdle;
    bool cancelled_ = false;
    bool cancelReported_ = false;
    int errorKind_ = kNoError;
    int64_t errorCode_ = 0;
    std::string errorFile_;
    int fileCount_ = 0;
    int filesFinished_ = 0;
    int64_t byteTotal_ = 0;
    int downloadPercent_ = 0;
    int checkDone_ = 0;
    int checkTotal_ = 0;
    std::string checkingText_;
    std::string downloadingText_;

    // Replaced only on the window thread, under the lock; events read it
    // under the lock. Last, so that it goes first.
    std::unique_ptr<Mirev::Http::ListDownloadManager> downloader_;
};
