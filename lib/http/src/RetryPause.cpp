/*
 * Computes jittered, doubling retry pauses between a first and a longest pause, using its own
 * seeded random engine.
 */
#include "http/RetryPause.h"

#include <algorithm>

namespace Mirev::Http {

RetryPause::RetryPause(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(std::max(first, std::chrono::milliseconds(0))), longest_(std::max(longest, first_)),
      random_(std::random_device{}())
{
}

std::chrono::milliseconds RetryPause::After(int failures)
{
    if (failures <= 0 || first_.count() == 0)
        return std::chrono::milliseconds(0);
    std::chrono::milliseconds pause = first_;
    for (int i = 1; i < failures && pause < longest_; ++i)
        pause *= 2;
    // The result is drawn evenly from half to all of the capped pause: first 100 ms and three
    // failures give 400 ms, returned as 200 to 400 ms.
    pause = std::min(pause, longest_);
    const auto half = pause.count() / 2;
    std::uniform_int_distribution<long long> jitter(0, pause.count() - half);
    return std::chrono::milliseconds(half + jitter(random_));
}

}  // namespace Mirev::Http
