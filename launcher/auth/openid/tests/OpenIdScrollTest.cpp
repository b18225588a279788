/*
 * Pins down OpenIdScroll on a position range of 0 to 100 with fixed expected numbers. Each case
 * starts from a fresh object, applies its steps in order, and checks both the value an action
 * returns and the stored Position. The page size comes from SetMetrics, and Wheel and ScrollTarget
 * are checked against the same position.
 */
#include <gtest/gtest.h>

#include <vector>

#include "openidlogic/OpenIdScroll.h"

namespace {

using Action = OpenIdScroll::Action;

TEST(OpenIdScroll, StartsAtTheTopWithHalfAPage)
{
    const OpenIdScroll scroll;
    EXPECT_EQ(scroll.Position(), 0);
    EXPECT_EQ(scroll.Page(), 50);
}

// One step of a case: the action, the thumb value passed with it (read by Thumb), and the position
// expected afterwards.
struct Step {
    Action action;
    int thumb;
    int position;
};

TEST(OpenIdScroll, ActionsMoveWithinTheRange)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"lines", {{Action::LineDown, 0, 1}, {Action::LineDown, 0, 2}, {Action::LineUp, 0, 1}}},
        {"line up at the top", {{Action::LineUp, 0, 0}}},
        {"pages down", {{Action::PageDown, 0, 11}, {Action::PageDown, 0, 22}}},
        {"page down near the bottom", {{Action::Thumb, 95, 95}, {Action::PageDown, 0, 100}}},
        {"line down at the bottom", {{Action::Bottom, 0, 100}, {Action::LineDown, 0, 100}}},
        {"page up from the middle", {{Action::Thumb, 30, 30}, {Action::PageUp, 0, 19}}},
        // Paging up from beyond the last page starts one page short of the end.
        {"page up from the bottom", {{Action::Bottom, 0, 100}, {Action::PageUp, 0, 39}}},
        {"page up from just past the page", {{Action::Thumb, 51, 51}, {Action::PageUp, 0, 39}}},
        {"page up at the top", {{Action::Thumb, 5, 5}, {Action::PageUp, 0, 0}}},
        {"top and bottom", {{Action::Thumb, 40, 40}, {Action::Top, 0, 0}, {Action::Bottom, 0, 100}}},
        {"thumb outside the range", {{Action::Thumb, 140, 100}, {Action::Thumb, -3, 0}}},
    };
    // The expected values encode the step sizes: a line moves 1 and a page 11, clamped to 0..100.
    // So Thumb 140 lands on 100 and Thumb -3 lands on 0.
    for (const auto& c : cases) {
        OpenIdScroll scroll;
        for (const Step& step : c.steps) {
            EXPECT_EQ(scroll.Apply(step.action, step.thumb), step.position) << c.name;
            EXPECT_EQ(scroll.Position(), step.position) << c.name;
        }
    }
}

// In every case, paging up from the bottom lands at 100 minus the page minus 11, floored at 0:
// page 30 gives 59, and page 100 gives 0.
TEST(OpenIdScroll, PageSizeFollowsThePageAndLimitsPagingUp)
{
    const struct {
        int64_t clientHeight;
        int64_t scrollHeight;
        int page;
        int pageUpFromBottom;
    } cases[] = {
        {600, 1400, 30, 59},  // 600 x 70 / 1400
        {600, 600, 70, 19},
        {1000, 700, 100, 0},  // a page shorter than the window: the whole range
        {10, 100000, 0, 89},
        {600, 0, 50, 39},  // no height yet: the page stays
        {600, -5, 50, 39},
    };
    for (const auto& c : cases) {
        OpenIdScroll scroll;
        scroll.SetMetrics(c.clientHeight, c.scrollHeight);
        EXPECT_EQ(scroll.Page(), c.page) << c.clientHeight << " / " << c.scrollHeight;
        scroll.Apply(Action::Bottom);
        EXPECT_EQ(scroll.Apply(Action::PageUp), c.pageUpFromBottom) << c.clientHeight << " / " << c.scrollHeight;
    }
}

TEST(OpenIdScroll, WheelPagesAndTargetIsAShareOfTheScrollHeight)
{
    OpenIdScroll scroll;
    // Only the sign of the wheel delta counts in these expectations: -240 moves one 11-step like
    // -120 does, and 0 leaves the position as it is.
    EXPECT_EQ(scroll.Wheel(-120), 11) << "towards the player: page down";
    EXPECT_EQ(scroll.Wheel(-240), 22);
    EXPECT_EQ(scroll.Wheel(0), 22);
    EXPECT_EQ(scroll.Wheel(120), 11) << "away from the player: page up";
    // The target is the height times the position over 100: 3000 x 11 / 100 = 330.
    EXPECT_EQ(scroll.ScrollTarget(3000), 330);
    EXPECT_EQ(scroll.ScrollTarget(0), 0);
    scroll.Apply(Action::Bottom);
    EXPECT_EQ(scroll.ScrollTarget(3000), 3000);
    scroll.Apply(Action::Thumb, 33);
    EXPECT_EQ(scroll.ScrollTarget(1000), 330) << "rounded down";
    // A 2^40 height expects the exact product over 100, so nothing may be truncated to 32 bits on
    // the way.
    EXPECT_EQ(scroll.ScrollTarget(int64_t{1} << 40), (int64_t{1} << 40) * 33 / 100);
}

}  // namespace
