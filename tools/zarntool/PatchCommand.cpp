/*
 * Implements the patch command. It parses its own arguments into PatchOptions, configures a
 * Vorn::PatchManager, starts it, and drives a ProgressLoop until the manager leaves kRunning.
 * Progress comes from polling the manager's counters in Snapshot. StageClock is fed on each pass
 * of the same loop and once more afterwards to time when each stage ended. The loop is built
 * before any thread starts, every setting is applied before Start, and --full removes the cache
 * file before the manager gets its path. Only kSucceeded exits with success; other outcomes map
 * from the result code.
 */
#include "PatchCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ExitCodes.h"
#include "ProgressLoop.h"
#include "ProgressReporter.h"
#include "RateLimitOption.h"
#include "app/SignedFileCheck.h"
#include "patch/PatchCache.h"
#include "patch/PatchManager.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace zarntool {
namespace {

struct PatchOptions {
    std::string patchUrl, masterUrl, directory, list, secondDirectory;
    // An unset option leaves the manager's own default, because its setter is never called.
    std::optional<int> threads, checkThreads, segments, retries, retryPause, timeout;
    std::optional<long long> splitSize;
    bool full = false;
    bool timings = false;
};

constexpr const char* kUsage =
    "usage: zarntool patch --patch-url URL --master-url URL --dir DIR [--list NAME] [--threads N]\n"
    "       [--check-threads N] [--segments N] [--split-size BYTES] [--retries N] [--retry-pause MS]\n"
    "       [--timeout MS] [--full] [--second-dir DIR] [--timings] [--json | --quiet]\n"
    "       [--deployment FILE [--data-dir DIR]]\n"
    "  --retry-pause MS: the first pause before a file is fetched again (default 250), doubling up to 4000\n"
    "  --json: one JSON object of progress a second and a final one with the outcome, one a line\n"
    "  --quiet: only the outcome\n";

// Only a whole, non-negative number is accepted: "12x", "-1", "" and values beyond long long give
// nullopt; stoll throws on the last two.
std::optional<long long> Number(const std::string& text)
{
    try {
        size_t used = 0;
        const long long value = std::stoll(text, &used);
        if (used == text.size() && value >= 0)
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Fills `options`; prints what is wrong and returns false otherwise.
bool Parse(const std::vector<std::string>& arguments, PatchOptions& options)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--full") {
            options.full = true;
            continue;
        }
        if (option == "--timings") {
            options.timings = true;
            continue;
        }
        // Every other option takes a value, so a trailing option fails here, even an unknown one.
        if (i + 1 >= arguments.size()) {
            std::fprintf(stderr, "zarntool patch: %s needs a value\n", option.c_str());
            return false;
        }
        const std::string& value = arguments[++i];
        // Every value is parsed as a number, but only the numeric options use the result.
        const auto number = Number(value);
        auto needNumber = [&](auto& field) {
            // Values must fit in an int, so 3000000000 is rejected, as is any value that did not
            // parse.
            if (!number || *number > 0x7fffffff) {
                std::fprintf(stderr, "zarntool patch: %s needs a number, not \"%s\"\n", option.c_str(), value.c_str());
                return false;
            }
            // The field is an optional<int>, so this assignment also marks it as set.
            field = static_cast<int>(*number);
            return true;
        };
        if (option == "--patch-url")
            options.patchUrl = value;
        else if (option == "--master-url")
            options.masterUrl = value;
        else if (option == "--dir")
            options.directory = value;
        else if (option == "--list")
            options.list = value;
        else if (option == "--second-dir")
            options.secondDirectory = value;
        else if (option == "--threads") {
            if (!needNumber(options.threads))
                return false;
        } else if (option == "--check-threads") {
            if (!needNumber(options.checkThreads))
                return false;
        } else if (option == "--segments") {
            if (!needNumber(options.segments))
                return false;
        } else if (option == "--retries") {
            if (!needNumber(options.retries))
                return false;
        } else if (option == "--retry-pause") {
            if (!needNumber(options.retryPause))
                return false;
        } else if (option == "--timeout") {
            if (!needNumber(options.timeout))
                return false;
        } else if (option == "--split-size") {
            // Unlike the other numbers, the split size is only limited by long long.
            if (!number) {
                std::fprintf(stderr, "zarntool patch: --split-size needs a number of bytes\n");
                return false;
            }
            options.splitSize = *number;
        } else {
            std::fprintf(stderr, "zarntool patch: unknown option %s\n", option.c_str());
            return false;
        }
    }
    // The three required options are checked only after the whole argument list has been read, so
    // their order does not matter.
    if (options.patchUrl.empty() || options.masterUrl.empty() || options.directory.empty()) {
        std::fprintf(stderr, "zarntool patch: --patch-url, --master-url and --dir are required\n");
        return false;
    }
    return true;
}

std::string WithSlash(std::string url)
{
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url;
}

const char* StatusName(int32_t status)
{
    switch (status) {
    case Vorn::PatchManager::kSucceeded:
        return "succeeded";
    case Vorn::PatchManager::kCancelled:
        return "cancelled";
    case Vorn::PatchManager::kFailed:
        return "failed";
    default:
        // Any status other than the three final ones is reported as running.
        return "running";
    }
}

// The engine's counters as the progress output shows them. Before the check
// workers start, the list is still arriving or being read.
ProgressSnapshot Snapshot(const Vorn::PatchManager& manager)
{
    ProgressSnapshot snapshot;
    const bool downloading = manager.GetPhase() == Vorn::PatchManager::kDownloadPhase;
    // A run that ended before its check began ended in the list phase.
    const bool listing = !downloading && manager.EntriesTakenPerWorker().empty();
    snapshot.phase = downloading ? "download" : listing ? "list" : "check";
    snapshot.filesTotal = manager.Entries();
    // Done means processed entries before the download phase, and finished entries during it.
    snapshot.filesDone = downloading ? manager.Done() : manager.Processed();
    snapshot.bytesTotal = manager.TotalBytes();
    // The file in progress counts too, so that a large one moves the line.
    const int64_t inProgress = downloading ? static_cast<int64_t>(manager.CurrentFilesProgress()) : 0;
    // The bytes in progress are clamped, so done never shows more than the total.
    snapshot.bytesDone = std::min(snapshot.bytesTotal, manager.BytesDone() + inProgress);
    // Kept bytes are only reported in the download phase.
    snapshot.bytesKept = downloading ? std::min(snapshot.bytesDone, manager.KeptBytes()) : 0;
    snapshot.file = manager.CurrentFileName();
    snapshot.counters = {{"entries", manager.Entries()},
                         {"processed", manager.Processed()},
                         {"done", manager.Done()},
                         {"good", manager.GoodAtCheck()},
                         {"downloaded", manager.Downloaded()}};
    return snapshot;
}

// When each stage of a run ended, as far as the counters show it: the list
// (fetched, parsed, cache loaded) ends when the check workers start, the
// check when every entry has been checked, the download when every entry is
// done; what is left is writing the cache.
class StageClock {
public:
    using Clock = std::chrono::steady_clock;

    // Each boundary is stamped once, the first time its condition holds. Once the run stops, every
    // stage still open closes at the same instant, so those stages show zero seconds.
    void Observe(const Vorn::PatchManager& manager)
    {
        const auto now = Clock::now();
        const bool running = manager.GetStatus() == Vorn::PatchManager::kRunning;
        const bool downloading = manager.GetPhase() == Vorn::PatchManager::kDownloadPhase;
        const int32_t entries = manager.Entries();
        // The list ends when the check workers have taken entries, when the download has begun, or
        // when the run has stopped.
        if (!Seen(listEnd_) && (!running || downloading || !manager.EntriesTakenPerWorker().empty()))
            listEnd_ = now;
        if (!Seen(checkEnd_) &&
            (!running || downloading || (Seen(listEnd_) && entries > 0 && manager.Processed() >= entries)))
            checkEnd_ = now;
        if (!Seen(downloadEnd_) && (!running || (Seen(checkEnd_) && entries > 0 && manager.Done() >= entries)))
            downloadEnd_ = now;
        if (!Seen(end_) && !running)
            end_ = now;
    }

    void Print() const
    {
        std::fprintf(stderr, "timings: list %.3f s  check %.3f s  download %.3f s  finish %.3f s  total %.3f s\n",
                     Seconds(start_, listEnd_), Seconds(listEnd_, checkEnd_), Seconds(checkEnd_, downloadEnd_),
                     Seconds(downloadEnd_, end_), Seconds(start_, end_));
    }

private:
    // A default time_point means the boundary has not been seen yet.
    static bool Seen(Clock::time_point at) { return at != Clock::time_point(); }
    static double Seconds(Clock::time_point from, Clock::time_point to)
    {
        // A stage with either end unseen counts as 0 seconds.
        return Seen(from) && Seen(to) ? std::chrono::duration<double>(to - from).count() : 0.0;
    }

    // Taken when the StageClock is built, just before Start, so the list stage includes the start
    // of the run.
    Clock::time_point start_ = Clock::now();
    Clock::time_point listEnd_, checkEnd_, downloadEnd_, end_;
};

}  // namespace

int RunPatch(const std::vector<std::string>& arguments, const TransferOptions& transfer)
{
    PatchOptions options;
    if (!Parse(arguments, options)) {
        // Any parse error prints its own line first, then the usage text.
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    ProgressReporter progress(transfer, platform::ConsoleStream::Output, std::chrono::steady_clock::now());
    // Before any thread starts, so that every thread leaves the interrupts to
    // the loop; the engine's threads are told through the manager.
    ProgressLoop loop(progress);
    ApplyRateLimit(transfer.rateLimit);
    // hardware_concurrency may return 0; at least 1 is passed to MapThreadSetting.
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::string cachePath = platform::JoinPath(options.directory, Vorn::PatchCache::kFileName);
    if (options.full)
        platform::RemoveFile(cachePath);
    platform::CreateDirectories(options.directory);

    Vorn::PatchManager manager;
    if (!options.list.empty())
        manager.SetListName(options.list);
    if (options.threads)
        manager.SetDownloadWorkers(Vorn::PatchManager::MapThreadSetting(*options.threads, processors));
    if (options.checkThreads)
        manager.SetCheckWorkers(Vorn::PatchManager::MapThreadSetting(*options.checkThreads, processors));
    if (options.segments)
        manager.SetSegments(Vorn::PatchManager::MapThreadSetting(*options.segments, processors));
    if (options.splitSize)
        manager.SetSplitThreshold(*options.splitSize);
    if (options.retries)
        manager.SetAttempts(*options.retries);
    if (options.timeout)
        manager.SetTimeout(*options.timeout);
    if (options.retryPause) {
        const std::chrono::milliseconds base(*options.retryPause);
        // The cap is at least the base: a base above kDefaultCap raises the cap to the base, so
        // the pause never starts above its own limit.
        manager.SetRetryPause(
            std::make_shared<Vorn::RetryPause>(base, std::max(base, Vorn::RetryPause::kDefaultCap)));
    }
    // A second directory that does not exist is left out without a message.
    if (!options.secondDirectory.empty() && platform::DirectoryExists(options.secondDirectory))
        manager.SetSecondDirectory(options.secondDirectory);
    manager.SetCachePath(cachePath);
    manager.EnableCache(true);
    RequireSignedList(manager);

    StageClock stages;
    // The observer only wakes the loop; the counters are read on the loop's thread.
    manager.SetStageObserver([&loop] { loop.Wake(); });
    manager.Start(WithSlash(options.masterUrl), options.directory, WithSlash(options.patchUrl));
    // The fourth callable feeds StageClock on every pass of the loop.
    loop.Run([&manager] { return manager.GetStatus() != Vorn::PatchManager::kRunning; },
             [&manager] { return Snapshot(manager); }, [&manager] { manager.Cancel(); },
             [&] { stages.Observe(manager); });
    // One last observation after the loop, so a run that ended between passes still gets its end
    // times.
    stages.Observe(manager);
    if (options.timings)
        stages.Print();
    const int32_t code = manager.GetResultCode();
    progress.Finish(Snapshot(manager), std::chrono::steady_clock::now(),
                    {{"status", ProgressMeter::JsonString(StatusName(manager.GetStatus()))},
                     {"result_code", std::to_string(code)},
                     {"system_error_code", std::to_string(manager.GetSystemErrorCode())},
                     {"error_text", ProgressMeter::JsonString(manager.GetErrorText())}});
    // In JSON style the final object already holds these fields, so the plain lines are left out.
    if (progress.Style() != ProgressStyle::Json)
        std::printf("status: %s\nresult code: %d\nsystem error code: %d\nerror text: %s\n",
                    StatusName(manager.GetStatus()), code, manager.GetSystemErrorCode(),
                    manager.GetErrorText().c_str());
    // A cache save error is only reported for a succeeded run; 0 means none.
    if (const int32_t error = manager.GetStatus() == Vorn::PatchManager::kSucceeded ? manager.CacheSaveError() : 0)
        std::fprintf(stderr, "zarntool patch: the verified-file cache %s was not saved: %s\n", cachePath.c_str(),
                     platform::ErrorText(error).c_str());
    if (manager.GetStatus() == Vorn::PatchManager::kSucceeded)
        return kExitSuccess;
    // A result code of zero or below maps to the general failure; a positive one goes through
    // ExitStatusForResult.
    return code <= 0 ? kExitFailure : ExitStatusForResult(code);
}

}  // namespace zarntool
