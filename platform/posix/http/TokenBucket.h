#pragma once

#include <chrono>
#include <cstdint>

namespace platform::http::detail {

// The shared budget behind the process-wide receive limit. Tokens are bytes;
// they refill at the rate up to a short burst. A transfer that finds the
// bucket empty waits; one that finds it non-empty takes its whole chunk and
// may leave the bucket in debt, which the next refills pay back, so the long
// run stays at the rate whatever the chunk sizes. Not thread-safe: the
// transport's event thread owns it. Times come from the caller, so tests
// drive it with their own clock.
class TokenBucket {
public:
    using Clock = std::chrono::steady_clock;

    // 0: no limit. A new rate starts from a full burst of it.
    void SetRate(uint64_t bytesPerSecond, Clock::time_point now);
    uint64_t Rate() const { return rate_; }
    bool Limited() const { return rate_ > 0; }

    // Whether a transfer may receive now.
    bool MayTake(Clock::time_point now);
    // Records bytes received; the balance may go below zero.
    void Take(uint64_t bytes);
    // How long until MayTake turns true; zero when it already is.
    Clock::duration WaitTime(Clock::time_point now) const;

private:
    double Balance(Clock::time_point now) const;
    double Burst() const;

    uint64_t rate_ = 0;
    double tokens_ = 0;
    Clock::time_point last_{};
};

}  // namespace platform::http::detail
