/*
 * Downloads a URL into a file while computing its MD5, and prints the digest on stdout when it
 * succeeds. Transport threads report through the callback that FetchState hands to HttpWriteFile.
 * It updates the counters under a mutex and, on any notification other than data or buffer
 * progress, records a FetchEnd and wakes the ProgressLoop. RunFetch lets the loop poll End() and
 * Snapshot() until an end or an interruption arrives. It then turns the outcome into JSON fields,
 * one stderr line from FailureLine, and kExitSuccess or kExitFailure. FetchState is declared
 * before the writer, so it is destroyed after it.
 */
#include "FetchCommand.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "ExitCodes.h"
#include "ProgressLoop.h"
#include "RateLimitOption.h"
#include "WinHttpErrorText.h"
#include "http/HttpWriteFile.h"
#include "platform/Error.h"

namespace zarntool {
namespace {

using Mirev::Http::HttpSession;
using Mirev::Http::HttpWriteFile;
using Mirev::Http::WriteInfo;
using Mirev::SmartPointer::SharedPtr;

// Operators fetch over slow links too, so every phase gets 30 s rather than
// the transport's 5 s for resolving and connecting.
constexpr int kTimeoutMs = 30000;

// How the download ended, as the transport's last notification says.
struct FetchEnd {
    // A WriteInfo kind; value is read by its kind: an HTTP status, a system error for
    // kWriteFailed, or otherwise a transport error, where 0 means no code.
    int32_t type = 0;
    int64_t value = 0;
};

// The download's counters, written on the transport's threads and read on
// the command's; only the last notification wakes the command.
class FetchState {
public:
    explicit FetchState(ProgressLoop& loop) : loop_(loop) {}

    HttpWriteFile::Callback Callback()
    {
        // Only the final notification is recorded. Data and buffer notifications update the counts
        // and return without waking the loop. The lock is released before Wake, so the woken
        // thread can read the state at once.
        return [this](WriteInfo info) {
            {
                std::lock_guard guard(lock_);
                if (info.type == WriteInfo::kData || info.type == WriteInfo::kBufferWritten ||
                    info.type == WriteInfo::kCompleted) {
                    received_ = info.total;
                    length_ = info.value;
                }
                if (info.type == WriteInfo::kData || info.type == WriteInfo::kBufferWritten)
                    return 0;
                end_ = FetchEnd{info.type, info.value};
            }
            loop_.Wake();
            return 0;
        };
    }

    std::optional<FetchEnd> End() const
    {
        std::lock_guard guard(lock_);
        return end_;
    }

    ProgressSnapshot Snapshot(const std::string& file) const
    {
        std::lock_guard guard(lock_);
        const bool completed = end_ && end_->type == WriteInfo::kCompleted;
        ProgressSnapshot snapshot;
        snapshot.phase = "download";
        snapshot.filesDone = completed ? 1 : 0;
        snapshot.filesTotal = 1;
        snapshot.bytesDone = received_;
        // Without a Content-Length the size is known only at the end.
        snapshot.bytesTotal = length_ > 0 ? length_ : completed ? received_ : 0;
        snapshot.file = file;
        return snapshot;
    }

private:
    ProgressLoop& loop_;
    mutable std::mutex lock_;
    int64_t received_ = 0;
    int64_t length_ = 0;
    std::optional<FetchEnd> end_;
};

std::string TransportFailure(int64_t code, const std::string& url)
{
    if (code == 0)
        return "cannot start the request for " + url;
    return WinHttpErrorText(static_cast<int>(code)) + " for " + url;
}

std::string WriteFailure(int64_t code, const std::string& file)
{
    if (code == 0)
        return "cannot write " + file;
    return "cannot write " + file + ": " + platform::ErrorText(static_cast<int>(code));
}

// Why the download failed, as one line for stderr.
std::string FailureLine(const FetchEnd& end, const std::string& url, const std::string& file)
{
    switch (end.type) {
    case WriteInfo::kHttpStatus:
        return "HTTP status " + std::to_string(end.value) + " for " + url;
    case WriteInfo::kWriteFailed:
        return WriteFailure(end.value, file);
    case WriteInfo::kCompleted:
        // A completed download reaches here only when GetMD5Text gave no digest.
        return "no digest for " + url;
    default:
        return TransportFailure(end.value, url);
    }
}

}  // namespace

int RunFetch(const std::string& url, const std::string& file, const TransferOptions& options)
{
    // Scripts read the digest from stdout, so the progress goes to stderr
    // unless it is asked for as JSON.
    const auto stream = options.json ? platform::ConsoleStream::Output : platform::ConsoleStream::Error;
    ProgressReporter progress(options, stream, ProgressReporter::Clock::now());
    ProgressLoop loop(progress);
    ApplyRateLimit(options.rateLimit);
    FetchState state(loop);
    // Every path out of RunFetch goes through this function. In JSON style the digest appears only
    // in the md5 field, not as a separate printed line.
    auto finish = [&](const char* status, const std::optional<std::string>& digest, const std::string& error) {
        const std::vector<std::pair<std::string, std::string>> fields{
            {"status", ProgressMeter::JsonString(status)},
            {"md5", digest ? ProgressMeter::JsonString(*digest) : "null"},
            {"error_text", ProgressMeter::JsonString(error)}};
        const auto now = ProgressReporter::Clock::now();
        if (digest) {
            progress.Finish(state.Snapshot(file), now, fields);
            if (progress.Style() != ProgressStyle::Json)
                std::printf("%s\n", digest->c_str());
            return kExitSuccess;
        }
        progress.Stop(state.Snapshot(file), now, fields);
        std::fprintf(stderr, "zarntool fetch: %s\n", error.c_str());
        return kExitFailure;
    };

    SharedPtr<HttpSession> session(new HttpSession(HttpSession::kAsynchronous, false));
    HttpWriteFile writer(session, url, file);
    writer.SetTimeouts(kTimeoutMs, kTimeoutMs, kTimeoutMs, kTimeoutMs);
    writer.EnableMD5();
    writer.SetCallback(state.Callback());
    // When Start fails there is no notification to wait for, so the writer's own error code
    // decides the message.
    if (!writer.Start()) {
        const int64_t code = writer.GetErrorCode();
        return finish("failed", std::nullopt,
                      writer.StartFailedOnFile() ? WriteFailure(code, file) : TransportFailure(code, url));
    }
    bool interrupted = false;
    // The loop stops when either an end is recorded or the interrupt handler sets the flag.
    loop.Run([&] { return interrupted || state.End(); }, [&] { return state.Snapshot(file); },
             [&] { interrupted = true; });
    if (interrupted)
        return finish("cancelled", std::nullopt, "interrupted; " + file + " was left as it was");
    // End() is set here, because the loop ended without an interruption.
    const FetchEnd end = *state.End();
    const auto digest = end.type == WriteInfo::kCompleted ? writer.GetMD5Text() : std::nullopt;
    return finish(digest ? "succeeded" : "failed", digest, digest ? "" : FailureLine(end, url, file));
}

}  // namespace zarntool
