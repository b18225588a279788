#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ProgressMeter.h"

namespace zarntool {

// How a command shows its progress on its standard output.
enum class ProgressStyle {
    Terminal,  // one line redrawn in place
    Plain,     // a line every few seconds, for logs and pipes
    Json,      // one JSON object a second and a final one, one a line
    Quiet,     // nothing but the final status
};

// The style the options ask for; without one, a terminal gets the redrawn line.
ProgressStyle ChooseProgressStyle(bool json, bool quiet);

// Writes a command's progress in one style. Main thread only.
class ProgressReporter {
public:
    using Clock = ProgressMeter::Clock;

    ProgressReporter(ProgressStyle style, std::FILE* output, Clock::time_point start);

    ProgressStyle Style() const { return style_; }
    // How long after a report the next one is due; zero when none is.
    Clock::duration Period() const;
    void Report(const ProgressSnapshot& snapshot, Clock::time_point now);
    // The last report, with the totals of the result. For JSON the `status`
    // fields (already JSON values) come first in the final object.
    void Finish(const ProgressSnapshot& snapshot, Clock::time_point now,
                const std::vector<std::pair<std::string, std::string>>& status);

private:
    void Write(bool last);

    ProgressStyle style_;
    std::FILE* output_;
    ProgressMeter meter_;
};

}  // namespace zarntool
