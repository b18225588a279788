#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarntool {

// Where a run stands at one moment.
struct ProgressSnapshot {
    std::string phase;  // "list", "check", "download"
    int64_t filesDone = 0;
    int64_t filesTotal = 0;
    int64_t bytesDone = 0;
    int64_t bytesTotal = 0;
    std::string file;  // the file being fetched, if any (UTF-8)
    // More counters for scripts, in the JSON form only.
    std::vector<std::pair<std::string, int64_t>> counters;
    // Of bytesDone, what this run took from the disk instead of receiving it
    // (resumed parts): done, but no part of the rate.
    int64_t bytesKept = 0;
};

// Turns snapshots into the progress texts: the line a terminal redraws, the
// plain line for logs and the JSON object for scripts. Keeps the current
// rate, smoothed over the last few seconds, and the time left from it. No
// input or output: the caller gives every snapshot its time.
class ProgressMeter {
public:
    using Clock = std::chrono::steady_clock;

    // How fast the smoothed rate follows a change: after this long, a new
    // rate counts for about two thirds.
    static constexpr std::chrono::milliseconds kSmoothing{3000};
    // Snapshots closer together than this only move the counters; a rate over
    // a few milliseconds says little.
    static constexpr std::chrono::milliseconds kShortestSample{200};

    explicit ProgressMeter(Clock::time_point start);

    void Update(const ProgressSnapshot& snapshot, Clock::time_point now);

    const ProgressSnapshot& Current() const { return current_; }
    // Bytes a second; 0 until two snapshots of the same phase are far enough apart.
    double Rate() const { return rate_; }
    // Whole seconds, rounded up; none while the rate is unknown or 0.
    std::optional<int64_t> SecondsLeft() const;

    // One line for a terminal `columns` wide (0: no limit), never reaching
    // the last column, so that the terminal does not wrap it. The file name
    // gives way first, from its start, on character boundaries.
    std::string TerminalLine(int columns) const;
    // One line for a log: exact counts, no terminal codes.
    std::string PlainLine() const;
    // One JSON object on one line; `status` fields are added first, as given
    // (already JSON values).
    std::string JsonLine(const std::vector<std::pair<std::string, std::string>>& status = {}) const;

    // Display width of UTF-8 text: East Asian wide characters take two columns.
    static int DisplayWidth(const std::string& text);
    // The longest end of `text` that fits into `columns`, cut between characters.
    static std::string TailWithin(const std::string& text, int columns);
    // The longest start of `text` that fits into `columns`, cut between characters.
    static std::string HeadWithin(const std::string& text, int columns);
    // "1.5 MiB", "512 B".
    static std::string Bytes(double bytes);
    // "01:05", "1:02:03", "--:--" when unknown.
    static std::string Duration(std::optional<int64_t> seconds);
    // `text` as a JSON string, quotes included.
    static std::string JsonString(const std::string& text);

private:
    ProgressSnapshot current_;
    Clock::time_point sampleTime_;
    int64_t sampleBytes_ = 0;
    double rate_ = 0;
    bool rateKnown_ = false;
};

}  // namespace zarntool
