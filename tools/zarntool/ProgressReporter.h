#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ProgressMeter.h"
#include "platform/Console.h"

namespace zarntool {

// How a command shows its progress.
enum class ProgressStyle {
    Terminal,  // one line redrawn in place
    Plain,     // a line every few seconds, for logs and pipes
    Json,      // one JSON object a second and a final one, one a line
    Quiet,     // nothing but the final status
};

// The switches of the commands that transfer files: how they show their
// progress and how fast they may receive.
struct TransferOptions {
    bool json = false;
    bool quiet = false;
    bool events = false;  // every event of the transport as a line instead
    std::optional<uint64_t> rateLimit;  // bytes a second (see ApplyRateLimit)
};

// Takes --json and --quiet (and --events when `eventsAllowed`) out of
// `arguments`. False, with the reason on stderr, when more than one is given.
bool TakeProgressOptions(const char* command, std::vector<std::string>& arguments, bool eventsAllowed,
                         TransferOptions& options);

// The style the options ask for; without one, a terminal on `stream` gets
// the redrawn line.
ProgressStyle ChooseProgressStyle(const TransferOptions& options, platform::ConsoleStream stream);

// Writes a command's progress to standard output or standard error, in the
// style the options choose for that stream. Main thread only.
class ProgressReporter {
public:
    using Clock = ProgressMeter::Clock;

    ProgressReporter(const TransferOptions& options, platform::ConsoleStream stream, Clock::time_point start);

    ProgressStyle Style() const { return style_; }
    // How long after a report the next one is due; zero when none is.
    Clock::duration Period() const;
    void Report(const ProgressSnapshot& snapshot, Clock::time_point now);
    // The last report, with the totals of the result. For JSON the `status`
    // fields (already JSON values) come first in the final object.
    void Finish(const ProgressSnapshot& snapshot, Clock::time_point now,
                const std::vector<std::pair<std::string, std::string>>& status);
    // The last report of a run whose reason for failing follows on a line of
    // its own: JSON gets its final object, a redrawn line is ended, a log
    // gets nothing more.
    void Stop(const ProgressSnapshot& snapshot, Clock::time_point now,
              const std::vector<std::pair<std::string, std::string>>& status);

private:
    void Write(bool last);

    ProgressStyle style_;
    platform::ConsoleStream stream_;
    std::FILE* output_;
    bool drawn_ = false;  // a redrawn line is on the terminal
    ProgressMeter meter_;
};

}  // namespace zarntool
