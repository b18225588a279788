#include "ListDownloadCommand.h"

#include <cinttypes>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include "ExitCodes.h"
#include "WinHttpErrorText.h"
#include "app/SignedFileCheck.h"
#include "http/ListDownloadManager.h"

namespace zarntool {
namespace {

using Mirev::Http::ListDownloadManager;
using Mirev::Http::ManagerInfo;

// Events arrive on the transport's threads; the main thread only waits for
// the one final event.
class RunState {
public:
    ListDownloadManager::Callback Callback()
    {
        return [this](ManagerInfo info) {
            Print(info);
            if (info.type >= ManagerInfo::kAllDone) {
                std::lock_guard guard(lock_);
                if (!finalKind_)
                    finalKind_ = info.type;
                ended_.notify_all();
            }
            return 0;
        };
    }

    int WaitForEnd()
    {
        std::unique_lock lock(lock_);
        ended_.wait(lock, [this] { return finalKind_.has_value(); });
        return *finalKind_;
    }

private:
    static void Print(const ManagerInfo& info)
    {
        std::string subject = info.name ? info.name : "";
        // A refusal's name is its detail lines: kept on the event's one line.
        for (char& c : subject)
            c = c == '\n' ? ' ' : c;
        std::printf("%d %s %s size=%" PRId64 " total=%" PRId64 " value=%" PRId64, info.type, EventName(info.type),
                    subject.c_str(), info.size, info.total, info.value);
        if (info.type == ManagerInfo::kNetworkError) {
            if (const char* name = WinHttpErrorName(static_cast<int>(info.value)))
                std::printf(" (%s)", name);
        }
        std::printf("\n");
    }

    std::mutex lock_;
    std::condition_variable ended_;
    std::optional<int> finalKind_;
};

}  // namespace

const char* EventName(int kind)
{
    static const char* const names[] = {
        "starting", "list-arrived", "comparing", "compared", "downloading",
        "file-data", "file-buffer-written", "file-done", "all-done", "cancelled",
        "list-http-status", "file-http-status", "write-failed", "network-error", "verification-failed",
        "list-refused",
    };
    return kind >= 0 && kind < static_cast<int>(std::size(names)) ? names[kind] : "unknown";
}

int RunListDownload(const std::string& listUrl, const std::string& listPath, const std::string& fileBaseUrl,
                    const std::string& directory)
{
    RunState state;
    int finalKind = 0;
    {
        // Without a download directory the files go straight into `directory`.
        ListDownloadManager manager(listUrl, listPath, fileBaseUrl, "", directory, state.Callback());
        RequireSignedList(manager);
        if (!manager.Start()) {
            std::fflush(stdout);
            std::fprintf(stderr, "zarntool list-download: cannot start: %s cannot be written or %s is not a URL\n",
                         listPath.c_str(), listUrl.c_str());
            return kExitFailure;
        }
        finalKind = state.WaitForEnd();
        for (const std::string& rejected : manager.RejectedEntries())
            std::fprintf(stderr, "zarntool list-download: rejected %s\n", rejected.c_str());
    }
    std::fflush(stdout);
    if (finalKind == ManagerInfo::kAllDone)
        return kExitSuccess;
    std::fprintf(stderr, "zarntool list-download: ended with %d %s\n", finalKind, EventName(finalKind));
    return finalKind;
}

}  // namespace zarntool
