/*
 * Tests the pure calculations behind the rulers. intervalsFor() picks the distances between major,
 * minor and micro ticks for a scale, and ticks() lays them out over a range from a start to an end
 * position. Nothing is drawn, so plain numbers can be compared.
 */
#include "editor/workspace/ruler_ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velmora::testing {
namespace {

// Picks the positions of one kind and keeps their order.
std::vector<double> positionsOf(const std::vector<RulerTick> &ticks, RulerTick::Kind kind)
{
    std::vector<double> result;
    for (const RulerTick &tick : ticks)
        if (tick.kind == kind)
            result.push_back(tick.position);
    return result;
}

// The intervals shrink as the scale grows, so that major ticks stay readable apart: scale times
// interval is 100 at 0.05, 250 at 0.25 and 120 at 12. A micro interval of 0 means there are none.
TEST(RulerTicks, SpacingFollowsTheScale)
{
    const struct
    {
        double scale, major, minor, micro;
    } cases[] = {{0.05, 2000, 500, 0}, {0.25, 1000, 200, 0}, {0.5, 500, 100, 0}, {1, 200, 50, 0},
                 {1.5, 100, 20, 0},    {4, 50, 10, 0},      {6, 25, 5, 1},     {12, 10, 2, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        const RulerIntervals intervals = ruler_ticks::intervalsFor(c.scale);
        EXPECT_EQ(intervals.major, c.major);
        EXPECT_EQ(intervals.minor, c.minor);
        EXPECT_EQ(intervals.micro, c.micro);
    }
}

TEST(RulerTicks, AtFullScaleEveryTwoHundredIsLabelledAndEveryFiftyTicked)
{
    const std::vector<RulerTick> ticks = ruler_ticks::ticks(1, 0, 600);
    EXPECT_EQ(positionsOf(ticks, RulerTick::Kind::Major), (std::vector<double>{0, 200, 400, 600}));
    // Steps of 50 from 0 to 600 give 13 positions with both ends included. Four of them are major,
    // which leaves 9.
    EXPECT_EQ(positionsOf(ticks, RulerTick::Kind::Minor).size(), 9u);
    EXPECT_TRUE(positionsOf(ticks, RulerTick::Kind::Micro).empty());
    for (const RulerTick &tick : ticks)
        EXPECT_EQ(tick.label.isEmpty(), tick.kind != RulerTick::Kind::Major) << tick.position;
    EXPECT_EQ(ticks[1].label, QString()) << "50 is a minor tick";
    EXPECT_EQ(ticks[4].label, QStringLiteral("200"));
}

// The major interval is 500 at this scale, but its ticks carry no text.
TEST(RulerTicks, AtHalfScaleNothingIsLabelled)
{
    for (const RulerTick &tick : ruler_ticks::ticks(0.5, 0, 3000))
        EXPECT_TRUE(tick.label.isEmpty()) << tick.position;
}

TEST(RulerTicks, ScrolledRulersStillLabelMultiplesOfTheMajorInterval)
{
    // Ticks sit on multiples of the interval and are not counted from the start, so the first
    // major one after 130 is 200, not 330.
    const std::vector<RulerTick> ticks = ruler_ticks::ticks(1, 130, 900);
    ASSERT_FALSE(ticks.empty());
    EXPECT_GE(ticks.front().position, 130) << "nothing before the visible start";
    EXPECT_LE(ticks.back().position, 900);
    for (const double major : positionsOf(ticks, RulerTick::Kind::Major))
        EXPECT_EQ(std::fmod(major, 200), 0) << major;
    EXPECT_EQ(positionsOf(ticks, RulerTick::Kind::Major).front(), 200);
}

TEST(RulerTicks, NegativeStartsAndHugeRangesStayBounded)
{
    const std::vector<RulerTick> left = ruler_ticks::ticks(2, -35, 50);
    EXPECT_EQ(positionsOf(left, RulerTick::Kind::Major), (std::vector<double>{0}));
    // The first multiple of 20 inside the range is -20, since -40 lies before -35. Rounding must
    // go up for negative starts as well.
    EXPECT_EQ(left.front().position, -20);
    // A million units with a tick at every one would be far too many, so the list stops at
    // MAX_TICKS.
    EXPECT_EQ(ruler_ticks::ticks(20, 0, 1e6).size(), std::size_t(ruler_ticks::MAX_TICKS));
    // A scale of zero and, below, an end before the start both give an empty list.
    EXPECT_TRUE(ruler_ticks::ticks(0, 0, 100).empty());
    EXPECT_TRUE(ruler_ticks::ticks(1, 100, 0).empty());
}

} // namespace
} // namespace velmora::testing
