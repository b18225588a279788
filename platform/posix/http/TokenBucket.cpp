#include "TokenBucket.h"

#include <algorithm>
#include <cmath>

namespace platform::http::detail {
namespace {
// A burst of an eighth of a second keeps the rate smooth over any second,
// and no smaller than a few curl reads so that slow limits still move.
constexpr double kBurstSeconds = 0.125;
constexpr double kSmallestBurst = 16 * 1024;
}  // namespace

double TokenBucket::Burst() const
{
    return std::max(static_cast<double>(rate_) * kBurstSeconds, kSmallestBurst);
}

double TokenBucket::Balance(Clock::time_point now) const
{
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    return std::min(Burst(), tokens_ + std::max(elapsed, 0.0) * static_cast<double>(rate_));
}

void TokenBucket::SetRate(uint64_t bytesPerSecond, Clock::time_point now)
{
    rate_ = bytesPerSecond;
    tokens_ = rate_ > 0 ? Burst() : 0;
    last_ = now;
}

bool TokenBucket::MayTake(Clock::time_point now)
{
    if (!Limited())
        return true;
    tokens_ = Balance(now);
    last_ = std::max(last_, now);
    return tokens_ > 0;
}

void TokenBucket::Take(uint64_t bytes)
{
    if (Limited())
        tokens_ -= static_cast<double>(bytes);
}

TokenBucket::Clock::duration TokenBucket::WaitTime(Clock::time_point now) const
{
    if (!Limited())
        return Clock::duration::zero();
    const double balance = Balance(now);
    if (balance > 0)
        return Clock::duration::zero();
    // Just past the moment the debt is paid, so the wake finds a token.
    const double seconds = (-balance + 1) / static_cast<double>(rate_);
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) +
           std::chrono::microseconds(1);
}

}  // namespace platform::http::detail
