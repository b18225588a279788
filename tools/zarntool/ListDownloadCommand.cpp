/*
 * Runs a ListDownloadManager over one file list and turns its events into progress snapshots and a
 * final status. RunState is the only state shared between threads. Its callback runs on the
 * transport's threads, updates counters under a mutex, keeps the first event of kind kAllDone or
 * above as the final one and wakes the ProgressLoop. The command's thread reads FinalKind and
 * Snapshot from that loop. The loop is built before the manager starts any thread, and the manager
 * lives in an inner block, so its figures are copied out before it is destroyed. The exit code is
 * 0 on kAllDone, otherwise the final event's kind.
 */
#include "ListDownloadCommand.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ExitCodes.h"
#include "ProgressLoop.h"
#include "RateLimitOption.h"
#include "WinHttpErrorText.h"
#include "app/SignedFileCheck.h"
#include "http/ListDownloadManager.h"

namespace zarntool {
namespace {

using Mirev::Http::ListDownloadManager;
using Mirev::Http::ManagerInfo;

// The run as its events tell it. Events arrive on the transport's threads;
// the command's thread reads the counters and is woken only by the one
// final event.
class RunState {
public:
    RunState(ProgressLoop& loop, bool printEvents) : loop_(loop), printEvents_(printEvents) {}

    ListDownloadManager::Callback Callback()
    {
        // The lambda captures this, so the RunState must outlive the manager; the manager's inner
        // block in RunListDownload ensures this.
        return [this](ManagerInfo info) {
            // Event lines are printed before the lock is taken, so printing never holds up the
            // counters.
            if (printEvents_)
                Print(info);
            {
                std::lock_guard guard(lock_);
                Count(info);
                // Any kind from kAllDone upward ends the run, but only the first one is kept. A
                // later one is still counted, yet it neither replaces the final kind nor wakes the
                // loop again.
                if (info.type < ManagerInfo::kAllDone || finalKind_)
                    return 0;
                finalKind_ = info.type;
            }
            // The loop is woken after the lock is released.
            loop_.Wake();
            return 0;
        };
    }

    std::optional<int> FinalKind() const
    {
        std::lock_guard guard(lock_);
        return finalKind_;
    }

    int64_t Fetched() const
    {
        std::lock_guard guard(lock_);
        return fetched_;
    }

    // The list's entries count as the files, as the launcher's window shows
    // them: which of them need fetching only the manager knows.
    ProgressSnapshot Snapshot(const ListDownloadManager& manager) const
    {
        std::lock_guard guard(lock_);
        ProgressSnapshot snapshot;
        // The phase follows the events: "list" until kComparing, "check" until kCompared, then
        // "download".
        snapshot.phase = compared_ ? "download" : comparing_ ? "check" : "list";
        snapshot.filesTotal = manager.GetEntryCount();
        // Before the comparison, done counts checked entries; after it, it counts fetched files.
        snapshot.filesDone = compared_ ? fetched_ : manager.GetCheckedCount();
        snapshot.bytesTotal = bytesTotal_;
        // The file in progress counts toward the bytes but is clamped to the total. With a total
        // of 1000, 900 fetched and 150 in progress, done shows 1000.
        snapshot.bytesDone = std::min(bytesTotal_, bytesFetched_ + currentBytes_);
        snapshot.bytesKept = std::min(snapshot.bytesDone, bytesKept_ + currentKept_);
        snapshot.file = file_;
        snapshot.counters = {{"entries", manager.GetEntryCount()},
                             {"checked", manager.GetCheckedCount()},
                             {"fetched", fetched_},
                             {"retries", manager.GetRetryCount()}};
        return snapshot;
    }

private:
    void Count(const ManagerInfo& info)
    {
        // A null name is treated as empty.
        const std::string name = info.name ? info.name : "";
        switch (info.type) {
        case ManagerInfo::kStarting:
            file_ = name;
            break;
        case ManagerInfo::kComparing:
            comparing_ = true;
            break;
        case ManagerInfo::kCompared:
            compared_ = true;
            // The comparison's result carries the byte total to fetch in value; before this event
            // bytesTotal_ stays 0.
            bytesTotal_ = info.value;
            break;
        case ManagerInfo::kFileData:
            file_ = name;
            // The values are assigned, not added, so each kFileData replaces the figures for the
            // file in progress.
            currentBytes_ = info.total;
            currentKept_ = info.kept;
            break;
        case ManagerInfo::kFileDone:
            // The finished file's figures move into the totals and the in-progress figures reset,
            // so they are not counted twice.
            ++fetched_;
            bytesFetched_ += info.total;
            bytesKept_ += info.kept;
            currentBytes_ = currentKept_ = 0;
            break;
        case ManagerInfo::kVerificationFailed:
            // A failed verification drops the in-progress bytes without counting the file as
            // fetched.
            currentBytes_ = currentKept_ = 0;
            break;
        default:
            break;
        }
    }

    static void Print(const ManagerInfo& info)
    {
        std::string subject = info.name ? info.name : "";
        // A refusal's name is its detail lines: kept on the event's one line.
        for (char& c : subject)
            c = c == '\n' ? ' ' : c;
        std::printf("%d %s %s size=%" PRId64 " total=%" PRId64 " value=%" PRId64, info.type, EventName(info.type),
                    subject.c_str(), info.size, info.total, info.value);
        if (info.type == ManagerInfo::kNetworkError) {
            // For a network error, value is a WinHTTP error code, and its name is added when one
            // is known.
            if (const char* name = WinHttpErrorName(static_cast<int>(info.value)))
                std::printf(" (%s)", name);
        }
        std::printf("\n");
    }

    ProgressLoop& loop_;
    const bool printEvents_;
    mutable std::mutex lock_;
    bool comparing_ = false;
    bool compared_ = false;
    int64_t bytesTotal_ = 0;
    int64_t bytesFetched_ = 0;
    int64_t currentBytes_ = 0;
    int64_t bytesKept_ = 0;    // of bytesFetched_, taken from the disk
    int64_t currentKept_ = 0;  // of currentBytes_
    int64_t fetched_ = 0;
    std::string file_;
    std::optional<int> finalKind_;
};

}  // namespace

const char* EventName(int kind)
{
    // Indexed by event kind, 0 to 15; the order must match the manager's kinds.
    static const char* const names[] = {
        "starting", "list-arrived", "comparing", "compared", "downloading",
        "file-data", "file-buffer-written", "file-done", "all-done", "cancelled",
        "list-http-status", "file-http-status", "write-failed", "network-error", "verification-failed",
        "list-refused",
    };
    // Negative or too large kinds map to "unknown".
    return kind >= 0 && kind < static_cast<int>(std::size(names)) ? names[kind] : "unknown";
}

int RunListDownload(const std::string& listUrl, const std::string& listPath, const std::string& fileBaseUrl,
                    const std::string& directory, const TransferOptions& options)
{
    ProgressReporter progress(options, platform::ConsoleStream::Output, ProgressReporter::Clock::now());
    // Before the manager starts the transport's threads.
    ProgressLoop loop(progress);
    // The rate limit is applied before the manager exists.
    ApplyRateLimit(options.rateLimit);
    RunState state(loop, options.events);
    int finalKind = 0;
    ProgressSnapshot last;
    std::vector<std::string> rejected;
    {
        // Without a download directory the files go straight into `directory`.
        ListDownloadManager manager(listUrl, listPath, fileBaseUrl, "", directory, state.Callback());
        // The signature requirement is set on the manager before Start.
        RequireSignedList(manager);
        if (!manager.Start()) {
            // No event comes, so there is no final kind to report.
            progress.Stop(state.Snapshot(manager), ProgressReporter::Clock::now(),
                          {{"status", ProgressMeter::JsonString("not-started")}, {"final_kind", "null"}});
            std::fflush(stdout);
            std::fprintf(stderr, "zarntool list-download: cannot start: %s cannot be written or %s is not a URL\n",
                         listPath.c_str(), listUrl.c_str());
            return kExitFailure;
        }
        // Run gets the stop test, the snapshot source and the cancel action. The next line
        // dereferences FinalKind, so it relies on Run returning only after a final event has been
        // recorded.
        loop.Run([&state] { return state.FinalKind().has_value(); }, [&] { return state.Snapshot(manager); },
                 [&manager] { manager.Cancel(); });
        finalKind = *state.FinalKind();
        last = state.Snapshot(manager);
        // Copied while the manager still exists; it is destroyed at the end of this block.
        rejected = manager.RejectedEntries();
    }
    progress.Finish(last, ProgressReporter::Clock::now(),
                    {{"status", ProgressMeter::JsonString(EventName(finalKind))},
                     {"final_kind", std::to_string(finalKind)}});
    // The plain summary is printed only when neither JSON output nor event lines are on.
    if (!options.json && !options.events)
        std::printf("status: %s\nfinal event: %d\nfiles fetched: %" PRId64 "\nbytes fetched: %" PRId64 "\n",
                    EventName(finalKind), finalKind, state.Fetched(), last.bytesDone);
    std::fflush(stdout);
    // After the progress line, which a terminal shares with stderr.
    for (const std::string& line : rejected)
        std::fprintf(stderr, "zarntool list-download: rejected %s\n", line.c_str());
    if (finalKind == ManagerInfo::kAllDone)
        return kExitSuccess;
    std::fprintf(stderr, "zarntool list-download: ended with %d %s\n", finalKind, EventName(finalKind));
    // The final kind becomes the exit code, so a run ending in "cancelled" exits with 9 by the
    // EventName table.
    return finalKind;
}

}  // namespace zarntool
