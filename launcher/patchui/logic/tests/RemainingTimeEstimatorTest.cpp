#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "patchuilogic/RemainingTimeEstimator.h"

namespace {

class Estimator : public ::testing::Test {
protected:
    int64_t now = 1'700'000'000;
    RemainingTimeEstimator estimator{617, [this] { return now; }};

    // One tick of a window: a second passes, `bytes` arrive, the text is asked.
    std::optional<std::string> Tick(int64_t bytes)
    {
        ++now;
        estimator.AddDone(bytes);
        return estimator.Text();
    }
};

}  // namespace

TEST(RemainingTimeSmoothing, BigJumpsEaseInUnlessNearTheEndSmallDropsCountDown)
{
    const struct {
        int64_t previous;
        int64_t fresh;
        int64_t shown;
    } cases[] = {
        {-1, 500, 500},   // the first estimate is taken as it is
        {40, 100, 55},    // change -0.6: (100 + 3 * 40) / 4
        {20, 100, 100},   // change -0.8 below 31 s: believed at once
        {100, 90, 99},    // change +0.11: one second less
        {100, 60, 90},    // change +0.67: (60 + 3 * 100) / 4
        {30, 10, 10},     // change +2 below 31 s
        {100, 100, 100},  // no change
        {100, 120, 100},  // a small rise is ignored
        {100, 0, 100},    // nothing left to estimate from
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.previous) + " -> " + std::to_string(c.fresh));
        EXPECT_EQ(RemainingTimeEstimator::Smooth(c.previous, c.fresh), c.shown);
    }
}

TEST_F(Estimator, FirstTextOnTheTenthTickAfterTheStart)
{
    EXPECT_EQ(estimator.Text(), std::nullopt) << "not started";
    estimator.Start(500'000);
    for (int tick = 1; tick < RemainingTimeEstimator::kSamples; ++tick)
        EXPECT_EQ(Tick(1000), std::nullopt) << "tick " << tick;
    // 1000 bytes a second, 490000 to go.
    EXPECT_EQ(Tick(1000), "あと 0時間 08分 10秒");
    EXPECT_EQ(estimator.Estimate(), 490);
    // The same rate one second later: the small drop counts down by one.
    EXPECT_EQ(Tick(1000), "あと 0時間 08分 09秒");
}

TEST_F(Estimator, ASecondWithoutBytesTakesNoSampleAndOneTextPerSecond)
{
    estimator.Start(100'000);
    EXPECT_EQ(Tick(0), std::nullopt);
    for (int tick = 2; tick <= RemainingTimeEstimator::kSamples; ++tick)
        EXPECT_EQ(Tick(100), std::nullopt) << "tick " << tick;
    ASSERT_NE(Tick(100), std::nullopt) << "the tenth sample";
    EXPECT_EQ(estimator.Text(), std::nullopt) << "asked again within the same second";
}

TEST_F(Estimator, StartingAgainForgetsTheSamples)
{
    estimator.Start(100'000);
    for (int tick = 1; tick <= RemainingTimeEstimator::kSamples; ++tick)
        Tick(100);
    ASSERT_NE(estimator.Estimate(), -1);
    estimator.Start(100'000);
    EXPECT_EQ(estimator.Estimate(), -1);
    EXPECT_EQ(Tick(100), std::nullopt);
}

TEST_F(Estimator, AResumedPartShortensTheTimeLeftWithoutRaisingTheRate)
{
    estimator.Start(500'000);
    for (int tick = 1; tick <= RemainingTimeEstimator::kSamples; ++tick)
        Tick(1000);
    ASSERT_EQ(estimator.Estimate(), 490);
    // A restarted file finds 300000 bytes on disk while 1000 more arrive.
    estimator.AddKept(300'000);
    ++now;
    estimator.AddDone(1000);
    estimator.Text();
    // 189000 left at 1000 bytes a second: eased in from 490, not counted
    // as if 301000 bytes had arrived in one second.
    EXPECT_EQ(estimator.Estimate(), (189 + 3 * 490) / 4);
}
