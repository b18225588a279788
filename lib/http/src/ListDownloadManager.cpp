/*
 * ListDownloadManager fetches a download list over HTTP, reads its entries and compares each one
 * against the installed directory, plus an optional separate download directory and check
 * directory. It then fetches the files that are missing or differ, one at a time, through a single
 * HttpWriteFile. The order is Start, OnListEvent, AcceptList when a list check is set, then
 * CheckAndDownload, which clears leftovers, compares and checks free space. After that,
 * ProcessQueue, StartCurrent, OnFileEvent and FinishCurrent run for each file, and FinishCurrent
 * either moves on or schedules a retry. Queue work runs under lock_, events reach the owner
 * through Notify under callbackLock_, and cancel_ is checked between steps.
 */
#include "http/ListDownloadManager.h"

#include <cerrno>
#include <sstream>
#include <vector>

#include "foundation/Crypt/DigestText.h"
#include "foundation/Stream/FileContents.h"
#include "http/FileCheck.h"
#include "http/PartialRecord.h"
#include "platform/ConfinedPath.h"
#include "platform/Directory.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace Mirev::Http {

using SmartPointer::SharedPtr;
using Threadings::ScopedLock;

namespace {

// Maps each relative path to its full path. An empty directory name gives an empty map without
// listing anything, and emplace keeps the first of two equal relative paths.
std::map<std::string, std::string> IndexDirectory(const std::string& directory)
{
    std::map<std::string, std::string> index;
    if (directory.empty())
        return index;
    for (auto& [relative, full] : platform::ListFilesRecursively(directory))
        index.emplace(std::move(relative), std::move(full));
    return index;
}

bool EndsWithPat(const std::string& name)
{
    // Needs at least one character before the suffix, so ".pat" alone does not count.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".pat") == 0;
}

// Copies root/from to root/to through a temporary name, never following a
// link on either side; `to` appears only when `check` accepts the copy.
template <class Check>
bool CopyBeneath(const std::string& sourceRoot, const std::string& from, const std::string& root,
                 const std::string& to, Check&& check)
{
    platform::File source = platform::OpenBeneath(sourceRoot, from, platform::File::Mode::ReadExisting);
    if (!source.IsOpen())
        return false;
    const std::string folder = platform::DirectoryOf(to);
    if (!folder.empty() && !platform::CreateDirectoriesBeneath(root, folder))
        return false;
    const std::string temporary = platform::TemporaryNameFor(to);
    platform::File target = platform::OpenBeneath(root, temporary, platform::File::Mode::CreateTruncate);
    if (!target.IsOpen())
        return false;
    // The file is copied in blocks of 1 MiB, each written at the same offset it was read from.
    std::vector<unsigned char> buffer(1 << 20);
    bool ok = true;
    for (uint64_t offset = 0;;) {
        const int64_t n = source.ReadAt(buffer.data(), buffer.size(), offset);
        if (n <= 0) {
            // A read of 0 is the end of the file and succeeds; a negative read fails the copy.
            ok = n == 0;
            break;
        }
        if (!target.WriteAt(buffer.data(), static_cast<uint64_t>(n), offset)) {
            ok = false;
            break;
        }
        offset += static_cast<uint64_t>(n);
    }
    // The check runs on the complete temporary copy, before the flush and the rename. Any failure
    // removes the temporary file, so `to` is never left half written.
    ok = ok && check(platform::JoinPath(root, temporary)) && target.Flush() &&
         platform::RenameBeneath(root, temporary, to);
    if (!ok)
        platform::RemoveBeneath(root, temporary);
    return ok;
}

}  // namespace

// Without a download directory, files land in the installed directory. secondDirectory_ is set
// only when the two differ, so that Compare indexes a distinct directory once.
ListDownloadManager::ListDownloadManager(const std::string& listUrl, const std::string& localListPath,
                                         const std::string& fileBaseUrl, const std::string& downloadDirectory,
                                         const std::string& installedDirectory, Callback callback)
    : listUrl_(listUrl), localListPath_(localListPath), fileBaseUrl_(fileBaseUrl),
      downloadDirectory_(downloadDirectory.empty() ? installedDirectory : downloadDirectory),
      installedDirectory_(installedDirectory),
      secondDirectory_(!downloadDirectory.empty() && downloadDirectory != installedDirectory),
      freeSpace_(platform::FreeSpace), callback_(std::move(callback))
{
}

// Leaves the list URL, list path, base URL and download directory empty, so downloads go to the
// installed directory.
ListDownloadManager::ListDownloadManager(const std::string& installedDirectory, Callback callback)
    : ListDownloadManager({}, {}, {}, {}, installedDirectory, std::move(callback))
{
}

ListDownloadManager::~ListDownloadManager()
{
    // Set first, so that any step still running stops at its next check.
    cancel_ = true;
    {
        // After this no event reaches the owner.
        ScopedLock guard(callbackLock_);
        // Taking callbackLock_ waits for a Notify in progress; after this, Notify returns without
        // calling the owner.
        closing_ = true;
    }
    // A retry waiting for its pause never starts.
    retry_.Stop();
    {
        // Let queue processing in progress finish; later steps see the cancel.
        ScopedLock guard(lock_);
    }
    // An event in progress may still use its writer: it must be over before
    // the pointers go.
    for (auto* writer : {listWriter_.get(), fileWriter_.get()})
        if (writer)
            writer->Stop();
    listWriter_.reset();
    fileWriter_.reset();
}

void ListDownloadManager::Cancel()
{
    // A running transfer is not stopped: FinishCurrent discards it when it completes, and
    // ProcessQueue starts no other.
    cancel_ = true;
    // A retry waiting out its pause sees the cancel and ends the run.
    retry_.RunNow();
}

void ListDownloadManager::SetRetryPause(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    retryPause_ = RetryPause(first, longest);
}

void ListDownloadManager::SetLocalSource(const std::string& directory)
{
    localSource_ = directory;
}

void ListDownloadManager::SetCheckDirectory(const std::string& directory)
{
    checkDirectory_ = directory;
    // The index is built once, here, so files added to the directory later are not seen.
    checkFiles_ = IndexDirectory(directory);
}

bool ListDownloadManager::LoadExclusionList(const std::string& path)
{
    const auto text = Stream::ReadFileContents(path);
    if (!text)
        return false;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // Lines may end in CRLF or LF, and empty lines are skipped.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            excluded_.insert(line);
    }
    return true;
}

void ListDownloadManager::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs)
{
    timeouts_ = {resolveMs, connectMs, sendMs, receiveMs};
}

std::vector<std::string> ListDownloadManager::RejectedEntries() const
{
    ScopedLock guard(lock_);
    // Copied under lock_, because list reading fills it.
    return listReport_.rejected;
}

void ListDownloadManager::Notify(int32_t type, const std::string& name, int64_t size, int64_t total, int64_t value,
                                 int64_t kept)
{
    ScopedLock guard(callbackLock_);
    if (closing_)
        return;
    // The name is kept in a member so that info.name stays valid while the callback runs; the next
    // Notify overwrites it.
    nameText_ = name;
    ManagerInfo info;
    info.type = type;
    info.name = nameText_.c_str();
    info.size = size;
    info.total = total;
    info.value = value;
    info.kept = kept;
    // The callback runs under callbackLock_, so the destructor waits for it to return.
    callback_(info);
}

void ListDownloadManager::NotifyFrom(int32_t type, const WriteInfo& info)
{
    // Only events about the file's bytes count a resumed part among them.
    const bool bytes = type == ManagerInfo::kFileData || type == ManagerInfo::kFileBufferWritten ||
                       type == ManagerInfo::kFileDone;
    // The resumed byte count is attached only to byte events that have a source writer; all others
    // carry 0.
    const int64_t kept = bytes && info.source ? static_cast<int64_t>(info.source->ResumedFrom()) : 0;
    Notify(type, info.path ? info.path : "", info.size, info.total, info.value, kept);
}

std::unique_ptr<HttpWriteFile> ListDownloadManager::MakeWriter(const SharedPtr<HttpSession>& session)
{
    auto writer = std::make_unique<HttpWriteFile>(session);
    writer->SetTimeouts(timeouts_.resolveMs, timeouts_.connectMs, timeouts_.sendMs, timeouts_.receiveMs);
    return writer;
}

bool ListDownloadManager::Start()
{
    Notify(ManagerInfo::kStarting, localListPath_);
    // The list gets its own asynchronous session, which uses the system proxy.
    listSession_ = SharedPtr<HttpSession>(new HttpSession(HttpSession::kAsynchronous, false));
    listWriter_ = MakeWriter(listSession_);
    listWriter_->SetUrlAndPath(listUrl_, localListPath_);
    listWriter_->SetBodyLimit(kMaxListBytes);
    listWriter_->SetDeadline(kListDeadlineMs);
    // Temporary files left in the list's folder by an earlier run go before the new download.
    platform::RemoveStaleTemporaryFiles(platform::DirectoryOf(localListPath_), "");
    // A checked list keeps its temporary name until the check has passed.
    listWriter_->SetCommitByOwner(static_cast<bool>(listCheck_));
    listWriter_->SetCallback(Algorithm::Bind(&ListDownloadManager::OnListEvent, this));
    // A false result is the only sign of failure, because a writer that cannot start reports no
    // event.
    return listWriter_->Start();
}

// Both transfers report a refused request, a write failure and a network
// error the same way; only the status event differs between list and file.
bool ListDownloadManager::ForwardFailure(const WriteInfo& info, int32_t httpStatusType)
{
    // Any other type returns false and is left to the caller.
    switch (info.type) {
    case WriteInfo::kHttpStatus:
        NotifyFrom(httpStatusType, info);
        return true;
    case WriteInfo::kWriteFailed:
        NotifyFrom(ManagerInfo::kWriteFailed, info);
        return true;
    case WriteInfo::kError:
        NotifyFrom(ManagerInfo::kNetworkError, info);
        return true;
    default:
        return false;
    }
}

int ListDownloadManager::OnListEvent(WriteInfo info)
{
    // The list's progress events are ignored; only its completion moves the run on.
    if (ForwardFailure(info, ManagerInfo::kListHttpStatus) || info.type != WriteInfo::kCompleted)
        return 0;
    if (listCheck_ && !AcceptList())
        return 0;
    // A cancel that came during the download is reported with the list's own info.
    NotifyFrom(cancel_ ? ManagerInfo::kCancelled : ManagerInfo::kListArrived, info);
    if (!cancel_)
        CheckAndDownload(true);
    return 0;
}

// The list stays under its temporary name until the owner's check passed;
// a refused one never reaches the list's name.
bool ListDownloadManager::AcceptList()
{
    // A cancelled list is dropped, but true is returned so that OnListEvent reports the cancel.
    if (cancel_) {
        listWriter_->Discard();
        return true;
    }
    // A returned refusal means the list is refused; no value means it passed.
    if (auto refusal = listCheck_(listWriter_->TemporaryPath(), listUrl_)) {
        listWriter_->Discard();
        Notify(ManagerInfo::kListRefused, refusal->detail, 0, 0, refusal->code);
        return false;
    }
    if (!listWriter_->Commit()) {
        Notify(ManagerInfo::kWriteFailed, localListPath_, 0, 0, listWriter_->GetErrorCode());
        return false;
    }
    return true;
}

bool ListDownloadManager::AddList(const std::string& localListPath, const std::string& fileBaseUrl)
{
    const auto text = Stream::ReadFileContents(localListPath);
    if (!text)
        return false;
    ScopedLock guard(lock_);
    // Entries are added to those already read, so several lists can be combined before comparing.
    ReadDownloadList(*text, fileBaseUrl, excluded_, entries_, listReport_);
    return true;
}

bool ListDownloadManager::CheckAndDownload(bool readOwnList)
{
    ScopedLock guard(lock_);
    Notify(ManagerInfo::kComparing, localListPath_);
    // With readOwnList false, only entries already added through AddList are compared.
    if (readOwnList && !AddList(localListPath_, fileBaseUrl_)) {
        Notify(ManagerInfo::kWriteFailed, localListPath_, 0, 0, platform::LastError());
        return false;
    }
    RemoveLeftovers();
    Compare();

    // The total counts whole file sizes; the space check below subtracts kept parts instead.
    int64_t totalBytes = 0;
    for (const DownloadEntry& entry : queue_)
        totalBytes += static_cast<int64_t>(entry.size);
    Notify(ManagerInfo::kCompared, localListPath_, 0, 0, totalBytes);
    if (cancel_) {
        Notify(ManagerInfo::kCancelled, localListPath_);
        return false;
    }
    if (!EnoughSpace(MissingBytes()))
        return false;
    Notify(ManagerInfo::kDownloading, localListPath_);
    // An empty queue finishes without creating a file session or writer.
    if (queue_.empty()) {
        Notify(ManagerInfo::kAllDone, localListPath_);
        return true;
    }
    fileSession_ = SharedPtr<HttpSession>(new HttpSession(HttpSession::kAsynchronous, false));
    fileWriter_ = MakeWriter(fileSession_);
    // Committing by the owner lets FinishCurrent verify a file before it gets its real name.
    fileWriter_->SetCommitByOwner(true);
    fileWriter_->SetCallback(Algorithm::Bind(&ListDownloadManager::OnFileEvent, this));
    ProcessQueue();
    return true;
}

// A run killed mid-download leaves its temporary files, and kept parts of
// files the list no longer names would fill the disk over the updates; the
// folders this run writes to are the ones to clear.
void ListDownloadManager::RemoveLeftovers() const
{
    // The top folder, named "", is always cleared.
    std::set<std::string> folders{""};
    std::set<std::string> resumable;
    for (const auto& [name, entry] : entries_) {
        folders.insert(platform::DirectoryOf(entry.relativePath));
        // Only files above kResumeAbove keep a partial part between runs.
        if (entry.size > kResumeAbove)
            resumable.insert(entry.relativePath);
    }
    for (const std::string& folder : folders) {
        platform::RemoveStaleTemporaryFiles(downloadDirectory_, folder);
        for (const std::string& name : platform::ListDirectory(platform::JoinPath(downloadDirectory_, folder))) {
            const std::string relative = folder.empty() ? name : folder + "/" + name;
            const auto owner = PartialRecord::FileOf(relative);
            // A partial part is removed only when the list names no resumable file it belongs to;
            // other files are left alone.
            if (owner && !resumable.count(*owner))
                platform::RemoveBeneath(downloadDirectory_, relative);
        }
    }
}

// What the queued files still need on the disk: a kept part is there already.
int64_t ListDownloadManager::MissingBytes() const
{
    int64_t bytes = 0;
    for (const DownloadEntry& entry : queue_) {
        uint64_t missing = entry.size;
        // For example, an entry of 100 MB with 40 MB kept on disk counts 60 MB.
        if (entry.size > kResumeAbove)
            missing -= PartialRecord::KeptBytes(downloadDirectory_, entry.relativePath, entry.size, entry.md5);
        bytes += static_cast<int64_t>(missing);
    }
    return bytes;
}

// Filling the disk would break more than this download; better to say so
// before the first byte.
bool ListDownloadManager::EnoughSpace(int64_t bytes)
{
    // A need of zero, a missing free-space function or an unknown free space all pass.
    if (bytes <= 0 || !freeSpace_)
        return true;
    const auto free = freeSpace_(downloadDirectory_);
    if (!free || *free >= static_cast<uint64_t>(bytes))
        return true;
    // The number of bytes needed goes out as the total, and ENOSPC as the value.
    Notify(ManagerInfo::kWriteFailed, downloadDirectory_, 0, bytes, ENOSPC);
    return false;
}

bool ListDownloadManager::Matches(const std::map<std::string, std::string>& present, const DownloadEntry& entry) const
{
    const auto it = present.find(entry.relativePath);
    // Passing cancel_ lets a long hash stop early.
    return it != present.end() && FileMatchesEntry(it->second, entry, listReport_.crcMode, &cancel_);
}

void ListDownloadManager::Compare()
{
    const auto installed = IndexDirectory(installedDirectory_);
    const auto downloaded = secondDirectory_ ? IndexDirectory(downloadDirectory_) : decltype(installed)();
    entryCount_ = static_cast<int>(entries_.size());
    checkedCount_ = 0;
    queue_.clear();
    for (const auto& [name, entry] : entries_) {
        // Hashing a big tree takes long, and closing the owner waits for it.
        if (cancel_)
            break;
        // A verified "x.pat" the owner never moved onto "x" is not installed.
        const bool unmoved = ownerInstallsPatFiles_ && EndsWithPat(entry.relativePath);
        // downloadEverything_ queues every entry. A file in the check directory counts as present
        // even when it is an unmoved .pat.
        const bool present =
            !downloadEverything_ &&
            ((!unmoved && (Matches(installed, entry) || (secondDirectory_ && Matches(downloaded, entry)))) ||
             (!checkDirectory_.empty() && Matches(checkFiles_, entry)));
        // The queue keeps the order of entries_.
        if (!present)
            queue_.push_back(entry);
        ++checkedCount_;
    }
}

bool ListDownloadManager::CopyFromLocalSource(const DownloadEntry& entry)
{
    std::string sourceName = entry.relativePath;
    // The local copy of "a/b.pat" is read from "a/b".
    if (EndsWithPat(sourceName))
        sourceName.resize(sourceName.size() - 4);
    // The copy is checked, so the source need not be read twice.
    return CopyBeneath(localSource_, sourceName, downloadDirectory_, entry.relativePath,
                       [&](const std::string& copy) { return FileMatchesEntry(copy, entry, listReport_.crcMode); });
}

void ListDownloadManager::ProcessQueue()
{
    ScopedLock guard(lock_);
    // The loop goes on only after local copies. A network download returns after starting, and
    // FinishCurrent calls ProcessQueue again for the next file.
    while (!queue_.empty()) {
        if (cancel_) {
            Notify(ManagerInfo::kCancelled, current_.name);
            return;
        }
        current_ = queue_.front();
        queue_.pop_front();
        // The pause is per file, but retryCount_ is never reset here, so verification failures add
        // up over the whole run.
        currentFailures_ = 0;
        const std::string target = platform::JoinPath(downloadDirectory_, current_.relativePath);
        fileWriter_->SetUrlAndPathBeneath(current_.url, downloadDirectory_, current_.relativePath);
        // Not one byte more than the list promises, digest or not.
        fileWriter_->SetBodyLimit(current_.size);
        fileWriter_->SetTag(current_.md5.data(), current_.md5.size());
        // The upper 32 bits carry quickCrc and the lower 32 bits carry crc; for example, 1 and 2
        // give 0x0000000100000002.
        fileWriter_->SetUserValue(static_cast<int64_t>(uint64_t{current_.quickCrc} << 32 | current_.crc));
        if (current_.size > kResumeAbove)
            fileWriter_->SetResumable(current_.size, current_.md5);
        else
            fileWriter_->SetNotResumable();

        if (!localSource_.empty() && CopyFromLocalSource(current_)) {
            const auto size = static_cast<int64_t>(current_.size);
            // A local copy reports the list's size as its size, total, value and kept bytes.
            Notify(cancel_ ? ManagerInfo::kCancelled : ManagerInfo::kFileDone, target, size, size, size, size);
            if (cancel_)
                return;
            continue;
        }
        if (copyOnly_) {
            // With copying only, a file missing from the local source is reported as a 404 network
            // error, and the run ends.
            Notify(ManagerInfo::kNetworkError, target, 0, 0, 404);
            return;
        }
        // MD5 is needed only for network downloads, and Verify uses it unless the list is in CRC
        // mode.
        fileWriter_->EnableMD5();
        StartCurrent();
        return;
    }
    Notify(ManagerInfo::kAllDone, current_.name);
}

void ListDownloadManager::StartCurrent()
{
    // On success, the rest comes through OnFileEvent.
    if (fileWriter_->Start())
        return;
    // Nothing will follow for this file: say why the run ends.
    const bool fileProblem = fileWriter_->GetState() == HttpWriteFile::kIdle && fileWriter_->StartFailedOnFile();
    Notify(fileProblem ? ManagerInfo::kWriteFailed : ManagerInfo::kNetworkError, fileWriter_->Path(), 0, 0,
           fileWriter_->GetErrorCode());
}

void ListDownloadManager::RetryCurrent()
{
    // Runs on the retry thread, so it takes lock_ like the other queue steps.
    ScopedLock guard(lock_);
    if (cancel_) {
        Notify(ManagerInfo::kCancelled, fileWriter_->Path());
        return;
    }
    StartCurrent();
}

bool ListDownloadManager::Verify(const WriteInfo& info) const
{
    // For example, with a list size of 1000 and 1000 bytes written, a Content-Length of 999 is
    // refused, while a value of 0 is accepted on the size alone.
    const uint64_t size = fileWriter_->BytesWritten();
    // The list's size decides; a missing Content-Length proves nothing.
    if (size != current_.size || (info.value > 0 && static_cast<uint64_t>(info.value) != size))
        return false;
    // CRC mode reads the temporary file back from the disk.
    if (listReport_.crcMode) {
        const auto crc = FileCrc32(fileWriter_->TemporaryPath());
        return crc && *crc == current_.crc;
    }
    const auto text = fileWriter_->GetMD5Text();
    return text && Crypt::SameDigestText(*text, current_.md5);
}

int ListDownloadManager::OnFileEvent(WriteInfo info)
{
    switch (info.type) {
    case WriteInfo::kData:
        NotifyFrom(ManagerInfo::kFileData, info);
        break;
    case WriteInfo::kBufferWritten:
        NotifyFrom(ManagerInfo::kFileBufferWritten, info);
        break;
    case WriteInfo::kCompleted:
        FinishCurrent(info);
        break;
    default:
        ForwardFailure(info, ManagerInfo::kFileHttpStatus);
        break;
    }
    return 0;
}

void ListDownloadManager::FinishCurrent(const WriteInfo& info)
{
    ScopedLock guard(lock_);
    if (cancel_) {
        fileWriter_->Discard();
        NotifyFrom(ManagerInfo::kCancelled, info);
        return;
    }
    if (Verify(info)) {
        // Commit gives the verified temporary file its real name.
        if (!fileWriter_->Commit()) {
            Notify(ManagerInfo::kWriteFailed, info.path, info.size, info.total, fileWriter_->GetErrorCode());
            return;
        }
        NotifyFrom(ManagerInfo::kFileDone, info);
        ProcessQueue();
        return;
    }
    // An unverified download never replaces what is installed.
    fileWriter_->Discard();
    // Reaching the limit ends the whole run; no further file is started.
    if (++retryCount_ >= kMaxVerificationFailures) {
        Notify(ManagerInfo::kVerificationFailed, info.path, info.size, info.total, retryCount_);
        return;
    }
    // Asked again at once, the server would most likely send the same
    // bytes; the pause runs on the retry thread, not on the transport's.
    retry_.Schedule(retryPause_.After(++currentFailures_), [this] { RetryCurrent(); });
}

}  // namespace Mirev::Http
