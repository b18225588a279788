#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/Algorithm/Function.h"
#include "foundation/SmartPointer/SharedObject.h"
#include "foundation/Threadings/ScopedLock.h"
#include "http/DelayedCall.h"
#include "http/DownloadList.h"
#include "http/HttpSession.h"
#include "http/HttpWriteFile.h"
#include "http/RetryPause.h"

namespace Mirev::Http {

// One event of a list download.
struct ManagerInfo {
    enum Type : int32_t {
        kStarting = 0,
        kListArrived = 1,
        kComparing = 2,
        kCompared = 3,           // value: bytes of all queued files
        kDownloading = 4,
        kFileData = 5,
        kFileBufferWritten = 6,
        kFileDone = 7,           // verified (or copied from the local source)
        kAllDone = 8,
        kCancelled = 9,
        kListHttpStatus = 10,
        kFileHttpStatus = 11,
        kWriteFailed = 12,
        kNetworkError = 13,      // also a file copy-only mode cannot find (404)
        kVerificationFailed = 14,
        kListRefused = 15,       // the owner's list check refused the list; value: its code, name: its detail
    };

    int32_t type = 0;
    const char* name = nullptr;  // a file path or the list path
    int64_t size = 0;
    int64_t total = 0;
    int64_t value = 0;
    // Events 5 to 7: the bytes of `total` that came from the disk, not the
    // server (a resumed part, or the whole of a copy from the local source).
    int64_t kept = 0;
};

// Downloads the files of a list one after another: fetches the list, skips
// files already present and matching in up to three directories, copies from
// a local source when it can, downloads the rest, verifies each by size and
// digest and retries failed verifications after a pause that grows with each
// failure of the same file (ten failures in the run end it). A cancel ends a
// pause at once.
//
// Every file is written beneath the download directory without following
// links, to a temporary name that is renamed onto the file's name only once
// it is verified and flushed; a download that sends more than the list's size
// ends with 13 (kErrorResponseTooLarge) and leaves nothing behind. Temporary
// files of runs that were killed are removed from the folders a run touches,
// and so are kept parts of large files (see below) that no listed file owns,
// and a run whose files do not fit on the disk ends with 12 (ENOSPC, the
// download directory) before it fetches anything; the kept part of a large
// file (see below) needs no room again.
//
// A file above kResumeAbove is resumable (see HttpWriteFile): a failed
// attempt, a cancelled or destroyed run or a killed process leaves its
// flushed part beside it, and the next attempt or run fetches only the rest
// when the list still names the same size and digest.
//
// Events arrive on the transport's threads, or on the caller's thread for the
// steps it runs itself. Every run ends with exactly one of 8 to 15. Do not
// destroy the manager from inside an event; destroying it stops the run and
// no event follows.
class ListDownloadManager {
public:
    using Callback = Algorithm::FxnHolder1<int, ManagerInfo>;
    // Why the owner's check refused a downloaded list.
    struct ListRefusal {
        int64_t code = 0;
        std::string detail;
    };
    // Sees the downloaded list (its file, not yet under its name, and its
    // URL) before anything in it is read; nothing means it may be used.
    using ListCheck = std::function<std::optional<ListRefusal>(const std::string& path, const std::string& url)>;
    using FreeSpaceQuery = std::function<std::optional<uint64_t>(const std::string& directory)>;
    static constexpr int kMaxVerificationFailures = 10;
    // The lists are small text files; a server that sends more, or takes
    // longer, is not serving a list.
    static constexpr uint64_t kMaxListBytes = 8u << 20;
    static constexpr int kListDeadlineMs = 120000;
    static constexpr uint64_t kResumeAbove = 8u << 20;
    // A server that just sent bad bytes gets a moment before the next try.
    static constexpr std::chrono::milliseconds kFirstRetryPause{500};
    static constexpr std::chrono::milliseconds kLongestRetryPause{4000};

    // A full run. Without a download directory files go to the installed one.
    ListDownloadManager(const std::string& listUrl, const std::string& localListPath, const std::string& fileBaseUrl,
                        const std::string& downloadDirectory, const std::string& installedDirectory, Callback callback);
    // For owners that fetch the lists themselves and add them with AddList.
    ListDownloadManager(const std::string& installedDirectory, Callback callback);
    ~ListDownloadManager();
    ListDownloadManager(const ListDownloadManager&) = delete;
    ListDownloadManager& operator=(const ListDownloadManager&) = delete;

    void SetLocalSource(const std::string& directory);
    void SetCheckDirectory(const std::string& directory);
    // One excluded name per line; false when the file cannot be read.
    bool LoadExclusionList(const std::string& path);
    void SetDownloadEverything(bool everything) { downloadEverything_ = everything; }
    void SetCopyOnly(bool copyOnly) { copyOnly_ = copyOnly; }
    void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
    // Where the free space of the download directory comes from (tests).
    void SetFreeSpaceQuery(FreeSpaceQuery query) { freeSpace_ = std::move(query); }
    // Before Start: the pauses between attempts (see RetryPause).
    void SetRetryPause(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    // For owners that move every finished "x.pat" onto "x" themselves: a
    // "x.pat" found in the installed or download directory is then one whose
    // move never happened (a killed run), so it is fetched again rather than
    // counted as present, and its event 7 comes again.
    void SetOwnerInstallsPatFiles(bool installs) { ownerInstallsPatFiles_ = installs; }
    // Before Start. A refused list is deleted and the run ends with 15.
    void SetListCheck(ListCheck check) { listCheck_ = std::move(check); }

    // Takes effect at the next step; ends a pause before a retry at once.
    // Thread-safe.
    void Cancel();
    int GetEntryCount() const { return entryCount_; }
    int GetCheckedCount() const { return checkedCount_; }
    int GetRetryCount() const { return retryCount_; }
    // Lines of the lists that were never used, as "name: reason". Read after
    // event 3.
    std::vector<std::string> RejectedEntries() const;

    bool Start();
    // Why Start answered false: the list's local file could not be made (the
    // system error code), or else the request could not be sent (its error
    // number).
    bool StartFailedOnFile() const { return listWriter_ && listWriter_->StartFailedOnFile(); }
    int64_t StartErrorCode() const { return listWriter_ ? listWriter_->GetErrorCode() : 0; }
    bool AddList(const std::string& localListPath, const std::string& fileBaseUrl);
    bool CheckAndDownload(bool readOwnList);

private:
    int OnListEvent(WriteInfo info);
    bool AcceptList();
    int OnFileEvent(WriteInfo info);
    void FinishCurrent(const WriteInfo& info);
    bool ForwardFailure(const WriteInfo& info, int32_t httpStatusType);
    void Compare();
    void RemoveLeftovers() const;
    int64_t MissingBytes() const;
    bool EnoughSpace(int64_t bytes);
    bool Matches(const std::map<std::string, std::string>& present, const DownloadEntry& entry) const;
    bool CopyFromLocalSource(const DownloadEntry& entry);
    bool Verify(const WriteInfo& info) const;
    void ProcessQueue();
    void StartCurrent();
    void RetryCurrent();
    void Notify(int32_t type, const std::string& name, int64_t size = 0, int64_t total = 0, int64_t value = 0,
                int64_t kept = 0);
    void NotifyFrom(int32_t type, const WriteInfo& info);
    std::unique_ptr<HttpWriteFile> MakeWriter(const SmartPointer::SharedPtr<HttpSession>& session);

    const std::string listUrl_;
    const std::string localListPath_;
    const std::string fileBaseUrl_;
    std::string downloadDirectory_;
    const std::string installedDirectory_;
    bool secondDirectory_;
    std::string localSource_;
    std::string checkDirectory_;
    std::map<std::string, std::string> checkFiles_;
    std::set<std::string> excluded_;
    platform::http::Timeouts timeouts_;
    FreeSpaceQuery freeSpace_;
    ListCheck listCheck_;

    std::map<std::string, DownloadEntry> entries_;
    DownloadListReport listReport_;
    std::deque<DownloadEntry> queue_;
    DownloadEntry current_;

    std::atomic<bool> cancel_{false};
    bool downloadEverything_ = false;
    bool copyOnly_ = false;
    bool ownerInstallsPatFiles_ = false;
    std::atomic<int> entryCount_{0};
    std::atomic<int> checkedCount_{0};
    std::atomic<int> retryCount_{0};
    int currentFailures_ = 0;  // of the current file, under lock_
    RetryPause retryPause_{kFirstRetryPause, kLongestRetryPause};

    mutable Threadings::CriticalSection lock_;  // lists, comparison, queue
    Threadings::CriticalSection callbackLock_;  // the owner's callback
    Callback callback_;
    bool closing_ = false;
    std::string nameText_;

    SmartPointer::SharedPtr<HttpSession> listSession_;
    std::unique_ptr<HttpWriteFile> listWriter_;
    SmartPointer::SharedPtr<HttpSession> fileSession_;
    std::unique_ptr<HttpWriteFile> fileWriter_;
    DelayedCall retry_;
};

}  // namespace Mirev::Http
