/*
 * TokenBucket is tested against a time_point that the tests move by hand, so nothing sleeps. A
 * rate of zero lets everything pass. With a rate set, MayTake refuses while the bucket is in debt,
 * Take may overdraw by a whole chunk, and WaitTime tells how long until the debt is paid. Each
 * test calls SetRate with the same time it then drains from.
 */
#include <gtest/gtest.h>

#include "../posix/http/TokenBucket.h"

using platform::http::detail::TokenBucket;
using Clock = TokenBucket::Clock;

namespace {

// Receives `chunk`-sized pieces as fast as the bucket lets it for `span`,
// the way the transport does: wait when refused, else take the whole chunk.
uint64_t Drain(TokenBucket& bucket, Clock::time_point& now, uint64_t chunk, Clock::duration span)
{
    const Clock::time_point end = now + span;
    uint64_t taken = 0;
    while (now < end) {
        if (bucket.MayTake(now)) {
            bucket.Take(chunk);
            taken += chunk;
        } else {
            // When refused, the clock jumps ahead by the wait, so the loop runs over simulated
            // time and ends once now reaches end.
            now += bucket.WaitTime(now);
        }
    }
    return taken;
}

}  // namespace

TEST(TokenBucket, WithoutARateEverythingPasses)
{
    TokenBucket bucket;
    const Clock::time_point now{};
    bucket.Take(1u << 30);
    EXPECT_TRUE(bucket.MayTake(now));
    EXPECT_EQ(bucket.WaitTime(now), Clock::duration::zero());
    bucket.SetRate(1000, now);
    bucket.SetRate(0, now);
    bucket.Take(1u << 30);
    EXPECT_TRUE(bucket.MayTake(now));
}

// The long-run rate is the limit whatever the chunk size, give or take the
// starting burst and one chunk of debt.
TEST(TokenBucket, HoldsTheRateForSmallAndLargeChunks)
{
    struct Case {
        uint64_t rate;
        uint64_t chunk;
    };
    for (const Case c : {Case{4u << 20, 16384}, Case{4u << 20, 512u << 10}, Case{100000, 512u << 10},
                         Case{20000, 1000}}) {
        TokenBucket bucket;
        Clock::time_point now{};
        bucket.SetRate(c.rate, now);
        const uint64_t taken = Drain(bucket, now, c.chunk, std::chrono::seconds(30));
        const double expected = static_cast<double>(c.rate) * 30;
        // For 20000 per second with 1000-byte chunks, 600000 are expected, and the total must lie
        // between 599000 and 600000 + 2500 + 16384 + 1000 = 619884.
        const double slack = static_cast<double>(c.rate) / 8 + 16384 + static_cast<double>(c.chunk);
        EXPECT_GE(static_cast<double>(taken), expected - static_cast<double>(c.chunk)) << c.rate << "/" << c.chunk;
        EXPECT_LE(static_cast<double>(taken), expected + slack) << c.rate << "/" << c.chunk;
    }
}

TEST(TokenBucket, DebtIsPaidBeforeTheNextChunkAndTheWaitSaysWhen)
{
    TokenBucket bucket;
    Clock::time_point now{};
    bucket.SetRate(1000000, now);
    ASSERT_TRUE(bucket.MayTake(now));
    bucket.Take(1125000);  // the burst of 125,000 and one second of debt
    EXPECT_FALSE(bucket.MayTake(now));
    const auto wait = bucket.WaitTime(now);
    EXPECT_GE(wait, std::chrono::seconds(1));
    EXPECT_LE(wait, std::chrono::milliseconds(1001));
    // At 1000000 per second, the one second of debt is not yet paid at 990 ms.
    EXPECT_FALSE(bucket.MayTake(now + std::chrono::milliseconds(990)));
    EXPECT_TRUE(bucket.MayTake(now + wait));
}

TEST(TokenBucket, IdleTimeSavesNoMoreThanABurst)
{
    TokenBucket bucket;
    Clock::time_point now{};
    bucket.SetRate(1000000, now);
    now += std::chrono::hours(1);
    const uint64_t taken = Drain(bucket, now, 1000, std::chrono::seconds(1));
    // Even after an hour idle, one second gives at most a second's worth, one burst and one chunk:
    // 1126000.
    EXPECT_LE(taken, 1000000u + 125000u + 1000u);
}

TEST(TokenBucket, ANewRateTakesEffectAtOnce)
{
    TokenBucket bucket;
    Clock::time_point now{};
    bucket.SetRate(8u << 20, now);
    Drain(bucket, now, 65536, std::chrono::seconds(2));
    bucket.SetRate(1u << 20, now);
    const uint64_t slower = Drain(bucket, now, 65536, std::chrono::seconds(10));
    // Ten seconds at 1 MiB per second may run over by an eighth of a second's worth plus one
    // chunk, and may fall short by one chunk.
    EXPECT_LE(slower, (10u << 20) + (1u << 20) / 8 + 65536);
    EXPECT_GE(slower, (10u << 20) - 65536);
}
