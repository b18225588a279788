#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Estimates the time left of a download from its average byte rate since the
// start, smoothed so that the shown time counts down steadily instead of
// jumping with every sample. The owner chooses the text that shows the
// estimate (hours, minutes, seconds) by its number in the text table.
class RemainingTimeEstimator {
public:
    // Seconds since 1970.
    using Clock = std::function<int64_t()>;
    static constexpr int kSamples = 10;
    // The text buffer of the windows holds 128 characters with its end mark.
    static constexpr size_t kTextLimit = 127;

    // Without a clock the system's time is used.
    explicit RemainingTimeEstimator(int textNumber, Clock clock = {});

    // Starts over with `totalBytes` to go.
    void Start(int64_t totalBytes);
    void AddDone(int64_t bytes);
    // Bytes counted as done that were not fetched now (the part of a resumed
    // file already on disk): they leave the total and stay out of the rate.
    // Negative when such a part was thrown away and is to be fetched again.
    void AddKept(int64_t bytes);
    bool Started() const { return started_; }

    // The owner's text for the current estimate, at most once per second;
    // nothing before a full ring of samples or while no bytes arrive.
    std::optional<std::string> Text();
    // Seconds, or -1 before the first estimate.
    int64_t Estimate() const { return estimate_; }

    // The estimate shown after `previous` (-1: none yet) when the rate gives
    // `fresh`.
    static int64_t Smooth(int64_t previous, int64_t fresh);

private:
    int textNumber_;
    Clock clock_;
    bool started_ = false;
    int64_t totalBytes_ = 0;
    int64_t doneBytes_ = 0;
    int64_t startTime_ = 0;
    int64_t lastUpdate_ = 0;
    std::array<int64_t, kSamples> rates_{};
    int64_t samples_ = 0;
    int64_t estimate_ = -1;
};
