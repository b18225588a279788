/*
 * Checks two things. First, converting one tick frequency's worth of ticks gives 1.0 seconds and a
 * later tick reading is never smaller. Second, SingletonRemoval makes the most recently
 * constructed instance Current, and destroying any instance leaves Current null.
 */
#include <gtest/gtest.h>

#include "foundation/Algorithm/SingletonRemoval.h"
#include "foundation/Timers/Initializer.h"

TEST(Timer, TicksConvertToSeconds)
{
    Mirev::Timers::Initializer timer;
    ASSERT_GT(timer.Frequency(), 0);
    EXPECT_DOUBLE_EQ(timer.Seconds(timer.Frequency()), 1.0);
    const int64_t first = Mirev::Timers::Initializer::Ticks();
    // Ticks is static, and a later reading must be at least the first.
    EXPECT_GE(Mirev::Timers::Initializer::Ticks(), first);
}

namespace {
struct Registry : Mirev::Algorithm::SingletonRemoval<Registry> {
    int id = 0;
};
}  // namespace

TEST(SingletonRemoval, NewestInstanceIsCurrentUntilDestroyed)
{
    EXPECT_EQ(Registry::Current(), nullptr);
    {
        Registry first;
        EXPECT_EQ(Registry::Current(), &first);
        {
            Registry second;
            EXPECT_EQ(Registry::Current(), &second);
        }
        // Destroying the newer instance clears Current even though first still exists.
        EXPECT_EQ(Registry::Current(), nullptr) << "destroying clears the registration";
    }
    EXPECT_EQ(Registry::Current(), nullptr);
}
