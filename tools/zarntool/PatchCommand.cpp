#include "PatchCommand.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "ExitCodes.h"
#include "patch/PatchCache.h"
#include "patch/PatchManager.h"
#include "platform/FileSystem.h"

namespace zarntool {
namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int)
{
    g_interrupted = true;
}

struct PatchOptions {
    std::string patchUrl, masterUrl, directory, list, secondDirectory;
    std::optional<int> threads, checkThreads, segments, retries, timeout;
    std::optional<long long> splitSize;
    bool full = false;
};

constexpr const char* kUsage =
    "usage: zarntool patch --patch-url URL --master-url URL --dir DIR [--list NAME] [--threads N]\n"
    "       [--check-threads N] [--segments N] [--split-size BYTES] [--retries N] [--timeout MS]\n"
    "       [--full] [--second-dir DIR]\n";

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
        if (i + 1 >= arguments.size()) {
            std::fprintf(stderr, "zarntool patch: %s needs a value\n", option.c_str());
            return false;
        }
        const std::string& value = arguments[++i];
        const auto number = Number(value);
        auto needNumber = [&](auto& field) {
            if (!number || *number > 0x7fffffff) {
                std::fprintf(stderr, "zarntool patch: %s needs a number, not \"%s\"\n", option.c_str(), value.c_str());
                return false;
            }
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
        } else if (option == "--timeout") {
            if (!needNumber(options.timeout))
                return false;
        } else if (option == "--split-size") {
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
        return "running";
    }
}

void PrintCounters(const Vorn::PatchManager& manager)
{
    std::printf("phase %d  entries %d  processed %d  done %d  good %d  downloaded %d  bytes %lld/%lld  current %llu\n",
                manager.GetPhase(), manager.Entries(), manager.Processed(), manager.Done(), manager.GoodAtCheck(),
                manager.Downloaded(), static_cast<long long>(manager.BytesDone()),
                static_cast<long long>(manager.TotalBytes()),
                static_cast<unsigned long long>(manager.CurrentFilesProgress()));
    std::fflush(stdout);
}

}  // namespace

int RunPatch(const std::vector<std::string>& arguments)
{
    PatchOptions options;
    if (!Parse(arguments, options)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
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
    if (!options.secondDirectory.empty() && platform::DirectoryExists(options.secondDirectory))
        manager.SetSecondDirectory(options.secondDirectory);
    manager.SetCachePath(cachePath);
    manager.EnableCache(true);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    manager.Start(WithSlash(options.masterUrl), options.directory, WithSlash(options.patchUrl));
    auto nextReport = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    bool cancelled = false;
    while (manager.GetStatus() == Vorn::PatchManager::kRunning) {
        if (g_interrupted && !cancelled) {
            manager.Cancel();
            cancelled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (std::chrono::steady_clock::now() >= nextReport) {
            PrintCounters(manager);
            nextReport += std::chrono::seconds(1);
        }
    }
    PrintCounters(manager);
    const int32_t code = manager.GetResultCode();
    std::printf("status: %s\nresult code: %d\nsystem error code: %d\nerror text: %s\n",
                StatusName(manager.GetStatus()), code, manager.GetSystemErrorCode(), manager.GetErrorText().c_str());
    if (manager.GetStatus() == Vorn::PatchManager::kSucceeded)
        return kExitSuccess;
    return code <= 0 ? kExitFailure : std::min(code, 255);
}

}  // namespace zarntool
