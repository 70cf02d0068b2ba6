/*
 * Checks the carousel's page transition in two ways: the frame calculation on its own, against a
 * table of kinds and progress values, and a running transition driven by the fixture's clock and
 * frame source. The running tests share one transition whose two callbacks fill a frame log and a
 * list of reached targets. A test starts it, advances time and then reads both lists.
 */
#include "carousel_fixture.h"

#include "preview/carousel/page_transition.h"

namespace velmora::testing {
namespace {

struct FrameCase
{
    CarouselTransition kind;
    double progress;
    TransitionFrame expected;
};

class PageTransitionFrames : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(PageTransitionFrames, fadeOrSlideByATenthOfTheWidth)
{
    const FrameCase &c = GetParam();
    // A width of 800 makes the expected slide 800 / 10 = 80, negative to the left and positive to
    // the right.
    const TransitionFrame frame = PageTransition::frameAt(c.kind, 800, c.progress);
    EXPECT_NEAR(frame.opacity, c.expected.opacity, 1e-9);
    EXPECT_NEAR(frame.offsetX, c.expected.offsetX, 1e-9);
}

// The row with progress 2.0 expects the same 80 as an ordinary end at 1.0, so progress past the
// end must not push the page further.
INSTANTIATE_TEST_SUITE_P(Table, PageTransitionFrames,
                         ::testing::Values(FrameCase{CarouselTransition::Fade, 0.0, {1.0, 0.0}},
                                           FrameCase{CarouselTransition::Fade, 0.5, {0.5, 0.0}},
                                           FrameCase{CarouselTransition::Fade, 1.0, {0.0, 0.0}},
                                           FrameCase{CarouselTransition::SlideLeft, 1.0, {1.0, -80.0}},
                                           FrameCase{CarouselTransition::SlideRight, 1.0, {1.0, 80.0}},
                                           FrameCase{CarouselTransition::SlideRight, 2.0, {1.0, 80.0}},
                                           FrameCase{CarouselTransition::None, 0.5, {1.0, 0.0}}));

class PageTransitionTest : public CarouselTimeFixture
{
protected:
    void start(const QString &target)
    {
        transition.start(
            CarouselTransition::Fade, 800, target, [this](const TransitionFrame &f) { frameLog.append(f); },
            [this](const QString &id) { finished.append(id); });
    }
    PageTransition transition{clock, frames};
    QList<TransitionFrame> frameLog;
    QStringList finished;
};

TEST_F(PageTransitionTest, easesOutOverThreeHundredMillisecondsThenShowsTheTarget)
{
    start(QStringLiteral("p2"));
    clock.advance(150);
    ASSERT_FALSE(frameLog.isEmpty());
    EXPECT_LT(frameLog.last().opacity, 1.0);
    EXPECT_GT(frameLog.last().opacity, 0.0);
    EXPECT_TRUE(finished.isEmpty());

    clock.advance(PageTransition::TRANSITION_DURATION_MS);
    EXPECT_EQ(finished, QStringList{QStringLiteral("p2")});
    EXPECT_EQ(frameLog.last(), (TransitionFrame{1.0, 0.0, true})); // shown again without the transition
    EXPECT_FALSE(transition.running());
    EXPECT_FALSE(frames.framePending());
}

TEST_F(PageTransitionTest, aSecondRequestRetargetsTheRunningTransition)
{
    start(QStringLiteral("p2"));
    clock.advance(100);
    start(QStringLiteral("p3"));
    // A full duration is enough whether or not the second start begins the time anew; p2 must
    // never be reported.
    clock.advance(PageTransition::TRANSITION_DURATION_MS);
    EXPECT_EQ(finished, QStringList{QStringLiteral("p3")});
}

TEST_F(PageTransitionTest, finishNowCompletesAtOnce)
{
    start(QStringLiteral("p2"));
    clock.advance(100);
    transition.finishNow();
    EXPECT_EQ(finished, QStringList{QStringLiteral("p2")});
    EXPECT_TRUE(frameLog.last().ended);
    EXPECT_FALSE(frames.framePending());
    // With nothing running, a further call must not report the target twice.
    transition.finishNow();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(PageTransitionTest, cancelEndsWithoutSwitching)
{
    start(QStringLiteral("p2"));
    clock.advance(100);
    transition.cancel();
    // Far longer than the transition lasts, so a frame left behind by cancel would have reported
    // p2 by now.
    clock.advance(1000);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(frames.framePending());
}

} // namespace
} // namespace velmora::testing
