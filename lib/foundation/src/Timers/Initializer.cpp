/*
 * Backs the timer with the steady clock: a tick is the clock's raw count, and the frequency is its
 * period inverted, so a nanosecond period gives 1000000000.
 */
#include "foundation/Timers/Initializer.h"

#include <chrono>

namespace Mirev::Timers {

using Clock = std::chrono::steady_clock;

Initializer::Initializer()
    : frequency_(Clock::period::den / Clock::period::num)
{
}

int64_t Initializer::Ticks()
{
    return Clock::now().time_since_epoch().count();
}

double Initializer::Seconds(int64_t ticks) const
{
    if (frequency_ == 0)
        return 1.0;
    return static_cast<double>(ticks) / static_cast<double>(frequency_);
}

}  // namespace Mirev::Timers
