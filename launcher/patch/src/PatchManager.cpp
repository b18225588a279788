#include "patch/PatchManager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "patch/PatchPaths.h"
#include "patch/ResumeRecord.h"
#include "platform/ConfinedPath.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace Vorn {
namespace {

int Processors()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

PatchManager::PatchManager()
    : checkWorkers_(std::max(1, Processors() / 2)),
      downloadWorkers_(Processors()),
      segments_(std::max(1, Processors() / 2))
{
}

PatchManager::~PatchManager()
{
    StopRun();
    Join();
    StopWorkers();
    listTransfer_.reset();
}

int PatchManager::MapThreadSetting(int value, int processors)
{
    int count = processors;
    if (value == 1)
        count = processors / 2;
    else if (value >= 2 && value <= 4)
        count = std::min(value, processors);
    return std::max(1, count);
}

void PatchManager::Start(const std::string& masterUrl, const std::string& baseDirectory, const std::string& patchUrl)
{
    if (status_ == kRunning)
        return;
    // Workers of an earlier run may still wait for an entry (paused, or
    // beyond a limit); only the stop flag lets them go.
    StopRun();
    Join();
    StopWorkers();
    status_ = kRunning;
    cacheSaveError_ = 0;
    phase_ = kCheckPhase;
    phaseCount_ = 2;
    for (auto* counter : {&gDone_, &processed_, &done_, &goodAtCheck_, &downloaded_})
        *counter = 0;
    totals_.Reset();
    {
        std::lock_guard guard(bytesDoneLock_);
        bytesDone_ = 0;
        resumed_.clear();
        keptBytes_ = 0;
    }
    {
        std::lock_guard guard(errorLock_);
        resultCode_ = 0;
        systemError_ = 0;
        errorText_.clear();
    }
    {
        std::lock_guard guard(lock_);
        stop_ = false;
        nextIndex_ = 0;
    }
    cache_.Clear();
    entries_.clear();
    workerMode_ = PatchWorker::kCheck;
    masterUrl_ = masterUrl;
    baseDirectory_ = baseDirectory;
    patchUrl_ = patchUrl;

    session_.Open();
    connect_.Connect(session_, patchUrl_);
    PatchEntry list;
    if (listName_.size() >= PatchEntry::kNameSize) {
        FailController(kListTransferNotCreated, listName_);
        Finish(kFailed);
        return;
    }
    std::memcpy(list.name, listName_.data(), listName_.size());
    list.source = 'p';
    // The list arrives beside the old one, which stays until the new one is
    // whole; the temporary file of a list transfer that was killed goes now.
    platform::RemoveStaleTemporaryFiles(baseDirectory_, FolderOf(listName_));
    listFile_ = platform::TemporaryNameFor(listName_);
    listTransfer_ = std::make_unique<PatchHttpDownload>(connect_, list, md5Mode_);
    listTransfer_->SetFileName(listFile_);
    listTransfer_->SetTimeout(timeoutMs_);
    listTransfer_->SetDeadline(listDeadlineMs_);
    listTransfer_->SetBodyLimit(kListSizeLimit);
    listTransfer_->SetBufferSize(bufferSize_);
    listTransfer_->StartToFile(baseDirectory_, patchUrl_);
    Track(*listTransfer_);
    controllerState_ = kListTransfer;
    Thread::Start();
}

void PatchManager::Cancel()
{
    {
        std::lock_guard guard(errorLock_);
        if (resultCode_ == 0)
            resultCode_ = kEngineCancelled;
    }
    StopRun();
}

void PatchManager::StopRun()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    condition_.Notify();
    // A transfer tracked after this look sees the flag itself.
    std::lock_guard guard(transfersLock_);
    for (RunningTransfer* transfer : transfers_)
        transfer->Abort();
}

void PatchManager::Track(RunningTransfer& transfer)
{
    std::lock_guard guard(transfersLock_);
    transfers_.push_back(&transfer);
    if (stop_)
        transfer.Abort();
}

void PatchManager::Untrack(RunningTransfer& transfer)
{
    std::lock_guard guard(transfersLock_);
    std::erase(transfers_, &transfer);
}

void PatchManager::Pause()
{
    std::lock_guard guard(lock_);
    paused_ = true;
}

void PatchManager::Resume()
{
    {
        std::lock_guard guard(lock_);
        paused_ = false;
    }
    condition_.Notify();
}

void PatchManager::Limit(int n)
{
    {
        std::lock_guard guard(lock_);
        const int workers = workerMode_ == PatchWorker::kCheck ? checkWorkers_ : downloadWorkers_;
        if (n < 0 || workers >= n)
            limit_ = n;
    }
    condition_.Notify();
}

bool PatchManager::LimitInForce() const
{
    std::lock_guard guard(lock_);
    return limit_ >= 0;
}

int32_t PatchManager::GetResultCode() const
{
    std::lock_guard guard(errorLock_);
    return resultCode_;
}

int32_t PatchManager::GetSystemErrorCode() const
{
    std::lock_guard guard(errorLock_);
    return systemError_;
}

std::string PatchManager::GetErrorText() const
{
    std::lock_guard guard(errorLock_);
    return errorText_;
}

int64_t PatchManager::BytesDone() const
{
    std::lock_guard guard(bytesDoneLock_);
    return bytesDone_;
}

int64_t PatchManager::KeptBytes() const
{
    std::lock_guard guard(bytesDoneLock_);
    return keptBytes_;
}

uint64_t PatchManager::CurrentFilesProgress() const
{
    std::lock_guard guard(lock_);
    uint64_t total = 0;
    for (const auto& worker : workers_)
        total += worker->CurrentFileProgress();
    return total;
}

std::string PatchManager::CurrentFileName() const
{
    std::lock_guard guard(lock_);
    for (const auto& worker : workers_) {
        const int index = worker->CurrentEntry();
        if (index >= 0 && static_cast<size_t>(index) < entries_.size())
            return entries_[static_cast<size_t>(index)].Name();
    }
    return {};
}

std::vector<int> PatchManager::EntriesTakenPerWorker() const
{
    std::lock_guard guard(lock_);
    std::vector<int> taken;
    for (const auto& worker : workers_)
        taken.push_back(worker->EntriesTaken());
    return taken;
}

void PatchManager::Finish(Status status)
{
    int32_t running = kRunning;
    if (status_.compare_exchange_strong(running, status))
        StageChanged();
}

void PatchManager::StageChanged() const
{
    if (stageObserver_)
        stageObserver_();
}

void PatchManager::FailController(int32_t code, const std::string& text, int32_t systemError)
{
    std::lock_guard guard(errorLock_);
    resultCode_ = code;
    systemError_ = systemError;
    errorText_ = text;
}

void PatchManager::Fail(int32_t code, const std::string& text, int32_t systemError)
{
    {
        std::lock_guard guard(errorLock_);
        resultCode_ = code;
        systemError_ = systemError;
        errorText_ = text;
        Finish(kFailed);
    }
    StopRun();
}

bool PatchManager::Run()
{
    switch (controllerState_) {
    case kListTransfer:
        return RunListTransfer();
    case kWorkersRunning:
        return RunWorkers();
    case kSwitching:
        SwitchToDownload();
        return true;
    case kStopCancelled:
        Finish(kCancelled);
        return false;
    case kStopSucceeded:
        // Every entry is done, so no worker looks anything up any more; the
        // old entries need no memory while the new ones are written.
        cache_.Clear();
        // The installation is right without it; the next run only has to
        // verify every file again. The callers log why it failed.
        if (!cachePath_.empty() && !PatchCache::Save(cachePath_, entries_))
            cacheSaveError_ = platform::LastError() != 0 ? platform::LastError() : EIO;
        Finish(kSucceeded);
        return false;
    case kStopFailed:
        Finish(kFailed);
        return false;
    }
    return false;
}

bool PatchManager::RunListTransfer()
{
    // The cache does not depend on the list, so it loads on a thread of its
    // own while the list arrives and is read; every way out of here waits
    // for it, and only the check workers look at it.
    std::jthread cacheLoad;
    if (cacheEnabled_ && !cachePath_.empty())
        cacheLoad = std::jthread([this] { cache_.Load(cachePath_); });
    // A stop aborts the tracked transfer, which ends this wait.
    listTransfer_->Wait();
    Untrack(*listTransfer_);
    const int32_t state = listTransfer_->GetState();
    const int32_t code = listTransfer_->GetCode();
    const int32_t systemError = listTransfer_->SystemError();
    listTransfer_.reset();

    const bool cancelled = state == PatchHttpDownload::kCancelled || (stop_ && state != PatchHttpDownload::kFailed);
    if (cancelled || state != PatchHttpDownload::kSucceeded) {
        platform::RemoveBeneath(baseDirectory_, listFile_);
        if (!cancelled)
            FailController(code, listName_, code == kFileNotWritten ? systemError : 0);
        controllerState_ = cancelled ? kStopCancelled : kStopFailed;
        return true;
    }
    if (listCheck_) {
        if (auto refusal = listCheck_(platform::JoinPath(baseDirectory_, listFile_), patchUrl_ + listName_)) {
            platform::RemoveBeneath(baseDirectory_, listFile_);
            FailController(refusal->code, refusal->detail);
            controllerState_ = kStopFailed;
            return true;
        }
    }
    if (!FileInstaller().Install(baseDirectory_, listFile_, listName_)) {
        const int error = platform::LastError();
        platform::RemoveBeneath(baseDirectory_, listFile_);
        FailController(kReplaceFailed, listName_, error);
        controllerState_ = kStopFailed;
        return true;
    }
    const std::string listPath = platform::JoinPath(baseDirectory_, listName_);
    if (!platform::FileExists(listPath)) {
        FailController(kListMissing, listName_);
        controllerState_ = kStopFailed;
        return true;
    }
    const int parsed = ParsePatchListFile(listPath, entries_, md5Mode_, totals_, stop_);
    if (parsed == kParseCancelled) {
        controllerState_ = kStopCancelled;
        return true;
    }
    if (parsed != kParsed || entries_.empty() || checkWorkers_ <= 0) {
        FailController(parsed != kParsed ? parsed : kListEmpty, listName_);
        controllerState_ = kStopFailed;
        return true;
    }
    // Parts of files this list no longer asks for, or asks for changed.
    ResumeRecord::RemoveStale(baseDirectory_, entries_);
    if (cacheLoad.joinable())
        cacheLoad.join();
    StartWorkers(PatchWorker::kCheck, checkWorkers_);
    controllerState_ = kWorkersRunning;
    StageChanged();
    return true;
}

bool PatchManager::RunWorkers()
{
    std::unique_lock lock(lock_);
    if (stop_) {
        const int32_t code = GetResultCode();
        controllerState_ = code == 0 || code == kEngineCancelled ? kStopCancelled : kStopFailed;
        return true;
    }
    const int32_t entries = static_cast<int32_t>(entries_.size());
    if (done_ >= entries) {
        controllerState_ = kStopSucceeded;
        lock.unlock();
        StageChanged();
        return true;
    }
    if (processed_ < entries) {
        condition_.Wait(lock);
        return true;
    }
    if (workerMode_ == PatchWorker::kCheck) {
        controllerState_ = kSwitching;
        lock.unlock();
        StageChanged();
    } else
        condition_.Wait(lock);
    return true;
}

void PatchManager::SwitchToDownload()
{
    {
        std::lock_guard guard(lock_);
        limit_ = -1;
    }
    condition_.Notify();
    StopWorkers();
    cache_.Clear();
    if (!EnoughSpaceForDownloads()) {
        controllerState_ = kStopFailed;
        return;
    }
    {
        std::lock_guard guard(lock_);
        nextIndex_ = 0;
    }
    processed_ = 0;
    phase_ = kDownloadPhase;
    StartWorkers(PatchWorker::kDownload, downloadWorkers_);
    controllerState_ = kWorkersRunning;
}

uint64_t PatchManager::SpaceNeeded(const std::vector<uint64_t>& sizes, const std::vector<uint64_t>& replaced,
                                   int concurrentFiles)
{
    uint64_t growth = 0;
    std::vector<uint64_t> overlaps;
    overlaps.reserve(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint64_t size = sizes[i];
        const uint64_t old = i < replaced.size() ? replaced[i] : 0;
        growth += size > old ? size - old : 0;
        overlaps.push_back(std::min(size, old));
    }
    const size_t together = std::min(overlaps.size(), static_cast<size_t>(std::max(concurrentFiles, 1)));
    std::partial_sort(overlaps.begin(), overlaps.begin() + static_cast<std::ptrdiff_t>(together), overlaps.end(),
                      std::greater<>());
    for (size_t i = 0; i < together; ++i)
        growth += overlaps[i];
    return growth;
}

bool PatchManager::EnoughSpaceForDownloads()
{
    // Sizes only: a copy of the pending entries would double the run's
    // largest block when everything is to be fetched.
    std::vector<uint64_t> pending;
    std::vector<uint64_t> replaced;
    for (const PatchEntry& entry : entries_) {
        if (entry.done)
            continue;
        const auto file = platform::OpenBeneath(baseDirectory_, InstalledName(entry), platform::File::Mode::ReadExisting);
        pending.push_back(static_cast<uint64_t>(std::max(entry.size, 0)));
        replaced.push_back(file.IsOpen() ? file.Size().value_or(0) : 0);
    }
    const auto free = platform::FreeSpace(baseDirectory_);
    // Without an answer the download goes ahead; a full disk still ends it with 17.
    if (!free || *free >= SpaceNeeded(pending, replaced, downloadWorkers_))
        return true;
    Fail(kFileNotWritten, baseDirectory_, ENOSPC);
    return false;
}

void PatchManager::StartWorkers(PatchWorker::Mode mode, int count)
{
    std::lock_guard guard(lock_);
    workerMode_ = mode;
    for (int i = 0; i < std::max(1, count); ++i)
        workers_.push_back(std::make_unique<PatchWorker>(*this, mode, i));
    for (auto& worker : workers_)
        worker->Start();
}

void PatchManager::StopWorkers()
{
    std::vector<std::unique_ptr<PatchWorker>> ending;
    {
        std::lock_guard guard(lock_);
        ending.swap(workers_);
    }
    condition_.Notify();
    ending.clear();  // each joins its thread
}

int PatchManager::NextEntry(int workerIndex, PatchEntry* entry)
{
    std::unique_lock lock(lock_);
    condition_.Wait(lock, [&] { return stop_ || !(paused_ || (limit_ >= 0 && workerIndex > limit_)); });
    if (stop_) {
        condition_.Notify();
        return kStopped;
    }
    if (nextIndex_ >= entries_.size())
        return kNone;
    *entry = entries_[nextIndex_];
    // Nobody waits for an entry to be taken, so no one is woken for it.
    return static_cast<int>(nextIndex_++);
}

bool PatchManager::PauseBeforeRetry(std::chrono::milliseconds pause)
{
    std::unique_lock lock(lock_);
    if (pause.count() > 0)
        condition_.WaitFor(lock, pause, [this] { return stop_.load(); });
    return !stop_;
}

void PatchManager::Checked(int index, bool good)
{
    // processed and done move together, so the controller never sees every
    // entry processed while a good one is not yet counted as done.
    bool last = false;
    {
        std::lock_guard guard(lock_);
        ++processed_;
        if (good) {
            entries_[static_cast<size_t>(index)].done = 1;
            ++goodAtCheck_;
            CountDone(entries_[static_cast<size_t>(index)]);
        }
        last = static_cast<size_t>(processed_) >= entries_.size();
    }
    // The controller acts only once every entry is checked; waking it (and
    // every waiting worker) for each entry costs more than a small check.
    if (last)
        condition_.Notify();
}

void PatchManager::Installed(int index)
{
    bool last = false;
    {
        std::lock_guard guard(lock_);
        ++processed_;
        ++downloaded_;
        CountDone(entries_[static_cast<size_t>(index)]);
        last = static_cast<size_t>(done_) >= entries_.size();
    }
    // The controller acts only once every entry is done.
    if (last)
        condition_.Notify();
}

void PatchManager::NoteResumed(const PatchEntry& entry, int64_t bytes)
{
    std::lock_guard guard(bytesDoneLock_);
    int64_t& part = resumed_[entry.Name()];
    // Another attempt at the same file may start from more (or, after a
    // discarded part, from less); a part never counts beyond its file.
    bytes = std::min<int64_t>(std::max<int64_t>(bytes, part), entry.size);
    bytesDone_ += bytes - part;
    keptBytes_ += bytes - part;
    part = bytes;
}

void PatchManager::CountDone(const PatchEntry& entry)
{
    {
        std::lock_guard guard(bytesDoneLock_);
        bytesDone_ += entry.size;
        // Its resumed part is in the size now. Only downloads resume, so a
        // check looks up nothing (and copies no name).
        if (const auto part = resumed_.empty() ? resumed_.end() : resumed_.find(entry.Name()); part != resumed_.end()) {
            bytesDone_ -= part->second;
            resumed_.erase(part);
        }
    }
    if (entry.IsMarkedG())
        ++gDone_;
    ++done_;
}

}  // namespace Vorn
