/*
 * Samples RetryPause::After 500 times for each failure count and checks that every pause lies
 * between half the ceiling and the ceiling. The ceiling doubles from the first pause up to the
 * longest. Whenever the ceiling is above zero, the samples must differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "http/RetryPause.h"

using Mirev::Http::RetryPause;
using std::chrono::milliseconds;

TEST(RetryPause, DoublesUpToTheLongestWithJitterInItsLowerHalf)
{
    RetryPause pause(milliseconds(500), milliseconds(4000));
    const struct {
        int failures;
        long long ceiling;  // the full pause; jitter takes up to half of it away
    } cases[] = {{0, 0}, {1, 500}, {2, 1000}, {3, 2000}, {4, 4000}, {5, 4000}, {9, 4000}, {1000, 4000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        // Starting at the ceiling and at 0 lets min and max only tighten toward the real range.
        long long shortest = c.ceiling, longest = 0;
        for (int i = 0; i < 500; ++i) {
            const long long ms = pause.After(c.failures).count();
            shortest = std::min(shortest, ms);
            longest = std::max(longest, ms);
        }
        EXPECT_GE(shortest, c.ceiling / 2);
        EXPECT_LE(longest, c.ceiling);
        if (c.ceiling > 0) {
            EXPECT_GT(longest, shortest) << "no jitter: clients that failed together come back together";
        }
    }
}

TEST(RetryPause, NoPauseWhenTheFirstIsZero)
{
    // With both pauses zero, every failure count yields no pause.
    RetryPause none(milliseconds(0), milliseconds(0));
    for (const int failures : {1, 5, 50})
        EXPECT_EQ(none.After(failures), milliseconds(0));
}
