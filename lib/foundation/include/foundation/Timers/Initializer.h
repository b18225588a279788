#pragma once

#include <cstdint>

namespace Mirev::Timers {

// The high-resolution timer: a 64-bit tick counter and its frequency. On
// systems with a coarse default timer it also raises the timer resolution to
// 1 ms while it lives; the monotonic clock here needs no such step.
class Initializer {
public:
    Initializer();

    // Ticks per second; 0 when the system reports none.
    int64_t Frequency() const { return frequency_; }

    static int64_t Ticks();

    // `ticks` in seconds, or 1 when no frequency is known.
    double Seconds(int64_t ticks) const;

private:
    int64_t frequency_;
};

}  // namespace Mirev::Timers
