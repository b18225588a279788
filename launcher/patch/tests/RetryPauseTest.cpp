/*
 * Checks RetryPause's pause between attempts and its reading of the Retry-After header. A subclass
 * pins the jitter, so each case's two ends can be compared exactly. One loop uses the real jitter
 * and only checks the range.
 */
#include <gtest/gtest.h>

#include "patch/RetryPause.h"

using namespace std::chrono_literals;
using Vorn::RetryPause;

namespace {

// Jitter pinned to its lowest or highest value.
class PinnedPause : public RetryPause {
public:
    PinnedPause(bool highest, std::chrono::milliseconds base, std::chrono::milliseconds cap)
        : RetryPause(base, cap), highest_(highest)
    {
    }

protected:
    // Returning 0 or the whole bound gives the two ends that a pause can take.
    int64_t Jitter(int64_t bound) override { return highest_ ? bound : 0; }

private:
    bool highest_;
};

}  // namespace

TEST(RetryPause, GrowsToTheCapWithJitterAndHonoursRetryAfter)
{
    // With base 100ms and cap 1000ms, attempt n spans half to all of 100ms doubled n times:
    // attempt 2 gives 200 to 400ms, and attempt 9 stops at 500 to 1000ms. 404 and 410 keep the
    // first attempt's span. A 503 or 429 Retry-After longer than the pause replaces it exactly, up
    // to kRetryAfterCap.
    const struct {
        const char* what;
        int attempt;
        int32_t code;
        std::optional<int> retryAfter;
        std::chrono::milliseconds lowest, highest;
    } cases[] = {
        {"first retry", 0, 28, std::nullopt, 50ms, 100ms},
        {"doubles", 1, 500, std::nullopt, 100ms, 200ms},
        {"doubles again", 2, 2, std::nullopt, 200ms, 400ms},
        {"stops at the cap", 9, 39, std::nullopt, 500ms, 1000ms},
        {"a missing file does not grow", 8, 404, std::nullopt, 50ms, 100ms},
        {"nor does a gone one", 8, 410, std::nullopt, 50ms, 100ms},
        {"Retry-After lengthens a 503", 0, 503, 3, 3000ms, 3000ms},
        {"and a 429", 0, 429, 2, 2000ms, 2000ms},
        {"but never shortens it", 9, 503, 0, 500ms, 1000ms},
        {"and is capped", 0, 503, 100000, RetryPause::kRetryAfterCap, RetryPause::kRetryAfterCap},
        {"other statuses ignore it", 0, 500, 30, 50ms, 100ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PinnedPause(false, 100ms, 1000ms).After(c.attempt, c.code, c.retryAfter), c.lowest) << c.what;
        EXPECT_EQ(PinnedPause(true, 100ms, 1000ms).After(c.attempt, c.code, c.retryAfter), c.highest) << c.what;
    }
    // A zero base gives no pause, yet a server's Retry-After still applies.
    RetryPause none(0ms, 0ms);
    EXPECT_EQ(none.After(5, 500, std::nullopt), 0ms) << "a base of 0 retries at once";
    EXPECT_EQ(none.After(0, 503, 1), 1000ms) << "unless the server asks for a pause";
    RetryPause real(100ms, 1000ms);
    // Attempt 3 doubles 100ms to 800ms, so the real jitter must stay within 400 to 800ms over
    // every draw.
    for (int i = 0; i < 50; ++i) {
        const auto pause = real.After(3, 500, std::nullopt);
        EXPECT_TRUE(pause >= 400ms && pause <= 800ms) << pause.count();
    }
}

// The delay-seconds form is read in any letter case and with blanks around it. The date form, a
// negative number, a longer header name and a missing header all give no value.
TEST(RetryPause, ReadsTheDelayFormOfRetryAfter)
{
    const struct {
        const char* headers;
        std::optional<int> seconds;
    } cases[] = {
        {"HTTP/1.1 503 Service Unavailable\r\nRetry-After: 7\r\nContent-Length: 0\r\n\r\n", 7},
        {"HTTP/1.1 503 x\r\nretry-after:\t12 \r\n\r\n", 12},
        {"HTTP/1.1 503 x\r\nRetry-After: Wed, 21 Oct 2026 07:28:00 GMT\r\n\r\n", std::nullopt},
        {"HTTP/1.1 503 x\r\nRetry-After: -3\r\n\r\n", std::nullopt},
        {"HTTP/1.1 503 x\r\nX-Retry-After: 5\r\n\r\n", std::nullopt},
        {"HTTP/1.1 503 x\r\n\r\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vorn::RetryAfterSeconds(c.headers), c.seconds) << c.headers;
}
