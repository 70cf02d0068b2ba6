/*
 * Checks the enter and loop animation engines and the animation timer on a virtual clock, where
 * time moves only when a test advances it. The engines request frames from a shared frame clock
 * and answer getTransform for a graphic; no value means that it is drawn without animation.
 * Several tests end by checking that no frame is pending, because an engine with nothing to
 * animate must let the frame loop stop.
 */
#include "core/animation/animation_timer.h"
#include "core/animation/enter_animation_engine.h"
#include "core/animation/frame_clock.h"
#include "core/animation/loop_animation_engine.h"
#include "core/base/virtual_clock.h"
#include "core/graphics/base_graphic.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

class EnterEngineTest : public ::testing::Test
{
protected:
    void animate(const QJsonObject &animation) { graphic.update({{QStringLiteral("animation"), animation}}); }
    // Passes on a missing transform as nullopt, so that a finished animation is not mistaken for
    // one at opacity 0. The size given is of no importance to a fade.
    std::optional<double> opacity() const
    {
        const auto t = engine.getTransform(graphic.id(), 100, 50);
        return t ? std::optional<double>(t->opacity) : std::nullopt;
    }

    // The order of these members matters: the frame clock is built on the virtual clock, and the
    // engine on both.
    VirtualClock clock;
    FrameClock frames{clock};
    int redraws = 0;
    EnterAnimationEngine engine{clock, frames, [this] { ++redraws; }};
    BaseGraphic graphic{QStringLiteral("shape")};
};

TEST_F(EnterEngineTest, FadeInFollowsTimeAndEndsWithoutTransform)
{
    animate({{"enabled", true}, {"type", "fade-in"}, {"duration", 1}, {"easing", "linear"}});
    engine.play(graphic);
    EXPECT_TRUE(engine.isPlaying(graphic.id()));
    // 496 is 31 frames of 16 ms, so a frame falls exactly there and a linear fade over one second
    // stands at 0.496.
    clock.advance(496); // frames land every 16 ms
    ASSERT_TRUE(opacity());
    EXPECT_NEAR(*opacity(), 0.496, 1e-9);
    // This brings the time to 1016 ms. The first frame past the end of the second comes at 1008 ms
    // and finishes the animation.
    clock.advance(520);
    EXPECT_FALSE(opacity());
    EXPECT_FALSE(engine.isPlaying(graphic.id()));
    // The frame that finished it was drawn, and then nothing more.
    const int afterFinish = redraws;
    const quint64 delivered = frames.framesDelivered();
    clock.advance(1000);
    EXPECT_EQ(redraws, afterFinish);
    EXPECT_EQ(frames.framesDelivered(), delivered);
    EXPECT_FALSE(frames.framePending());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(EnterEngineTest, DelayShowsTheStartingStateUntilItEnds)
{
    animate({{"enabled", true}, {"type", "fade-in"}, {"duration", 0.5}, {"delay", 2}, {"easing", "linear"}});
    engine.play(graphic);
    // 1984 ms is the last frame before the two-second delay ends. The graphic is held at opacity 0
    // until then; with no transform it would show in full and then vanish as the fade began.
    clock.advance(1984);
    ASSERT_TRUE(opacity());
    EXPECT_EQ(*opacity(), 0);
    // Now 2240 ms have passed, 240 of them after the delay, and 240 / 500 gives 0.48.
    clock.advance(256);
    ASSERT_TRUE(opacity());
    EXPECT_NEAR(*opacity(), 0.48, 1e-9);
}

TEST_F(EnterEngineTest, OddDurationsFinishAtOnceInsteadOfPoisoningTheTransform)
{
    // Zero and negative durations end on the first frame. The text falls back to 500 ms, so it is
    // still running after 16 ms and has ended after 516 ms.
    for (const QJsonValue duration : {QJsonValue(0), QJsonValue(-1), QJsonValue(QStringLiteral("soon"))}) {
        SCOPED_TRACE(duration.toVariant().toString().toStdString());
        animate({{"enabled", true}, {"type", "slide-left-in"}, {"duration", duration}});
        engine.play(graphic);
        clock.advance(16);
        const auto t = engine.getTransform(graphic.id(), 100, 50);
        if (duration.isString()) {
            // not a number: the default half second
            ASSERT_TRUE(t);
            // Progress is time divided by duration, so a bad duration could otherwise put an
            // infinite or undefined offset into the transform.
            EXPECT_TRUE(std::isfinite(t->translateX));
            clock.advance(500);
        }
        EXPECT_FALSE(engine.getTransform(graphic.id(), 100, 50));
        EXPECT_FALSE(engine.isPlaying(graphic.id()));
    }
}

TEST_F(EnterEngineTest, DisablingWhilePlayingEndsAtTheNextFrame)
{
    animate({{"enabled", true}, {"type", "fade-in"}, {"duration", 5}});
    engine.play(graphic);
    clock.advance(160);
    ASSERT_TRUE(engine.isPlaying(graphic.id()));
    animate({{"enabled", false}, {"type", "fade-in"}, {"duration", 5}});
    // The transform follows the graphic's current record, so switching it off takes effect before
    // the next frame. That frame then removes the entry.
    EXPECT_FALSE(opacity()); // already not drawn animated
    clock.advance(16);
    EXPECT_FALSE(engine.isPlaying(graphic.id()));
    EXPECT_FALSE(frames.framePending());
}

TEST_F(EnterEngineTest, DisabledOrMissingAnimationsDoNotPlay)
{
    engine.play(graphic); // no record
    animate({{"enabled", false}, {"type", "fade-in"}});
    engine.play(graphic);
    animate({{"enabled", true}, {"type", "loop-blink"}});
    engine.play(graphic); // a loop, not an enter animation
    // One check at the end covers all three attempts, since any of them would have left an entry.
    EXPECT_FALSE(engine.hasEntries());
    EXPECT_FALSE(frames.framePending());
}

TEST_F(EnterEngineTest, PreviewOncePlaysADisabledAnimationWithoutTouchingTheRecord)
{
    const QJsonObject record{{"enabled", false}, {"type", "fade-in"}, {"duration", 1}, {"easing", "linear"}};
    animate(record);
    // Keeps the record as the graphic stored it, so the comparisons below show whether the preview
    // changed it.
    const QJsonObject stored = *graphic.animation();
    engine.previewOnce(graphic);
    clock.advance(496);
    ASSERT_TRUE(opacity());
    EXPECT_NEAR(*opacity(), 0.496, 1e-9);
    EXPECT_EQ(*graphic.animation(), stored);
    clock.advance(600);
    EXPECT_FALSE(engine.isPlaying(graphic.id()));
    EXPECT_EQ(*graphic.animation(), stored);
    engine.play(graphic); // still disabled for real runs
    EXPECT_FALSE(engine.isPlaying(graphic.id()));
}

TEST_F(EnterEngineTest, StopAndDestroyEndTheFrameLoop)
{
    animate({{"enabled", true}, {"type", "fade-in"}, {"duration", 5}});
    engine.play(graphic);
    ASSERT_TRUE(frames.framePending());
    // Stopping the only entry cancels the frame already requested, without waiting for it to
    // arrive. destroy() below has to do the same.
    engine.stop(graphic.id());
    EXPECT_FALSE(frames.framePending());
    engine.play(graphic);
    engine.destroy();
    EXPECT_FALSE(frames.framePending());
    EXPECT_FALSE(engine.hasEntries());
}

class LoopEngineTest : public ::testing::Test
{
protected:
    VirtualClock clock;
    FrameClock frames{clock};
    int redraws = 0;
    LoopAnimationEngine engine{clock, &frames, [this] { ++redraws; }};
};

TEST_F(LoopEngineTest, PeriodIsDurationOverSpeedAndStoppedLoopsKeepTheirClock)
{
    // A duration of 2000 ms at speed 2 gives a period of 1000 ms.
    engine.configure(QStringLiteral("g"), {QStringLiteral("blink"), 2000, 2});
    EXPECT_FALSE(engine.getTransform(QStringLiteral("g"))); // not playing yet
    engine.play(QStringLiteral("g"));
    // The argument is added to the current time, so the three calls below read at 0, 250 and 1250
    // ms. The engine must be playing, because the result is used without a check.
    const auto opacityAt = [this](qint64 ms) {
        clock.advance(ms);
        return engine.getTransform(QStringLiteral("g"))->opacity.value();
    };
    EXPECT_NEAR(opacityAt(0), 0.6, 1e-9);
    EXPECT_NEAR(opacityAt(250), 1.0, 1e-9);
    EXPECT_NEAR(opacityAt(1000), 1.0, 1e-9); // one period later
    engine.stop(QStringLiteral("g"));
    EXPECT_FALSE(engine.getTransform(QStringLiteral("g")));
    clock.advance(500);
    engine.play(QStringLiteral("g"));
    // The loop's time ran on while it was stopped: 1250 + 500 = 1750 ms, which is phase 0.75. The
    // values fit 0.6 + 0.4 · sin(2π · phase), giving 0.6 at the start, 1.0 at a quarter and 0.2
    // here.
    EXPECT_NEAR(engine.getTransform(QStringLiteral("g"))->opacity.value(), 0.2, 1e-9); // phase 0.75
}

TEST_F(LoopEngineTest, NoneAndUnknownTypesGiveNoTransform)
{
    for (const char *type : {"none", "spin", ""}) {
        SCOPED_TRACE(type);
        engine.configure(QStringLiteral("g"), {QString::fromUtf8(type), 1000, 1});
        engine.play(QStringLiteral("g"));
        // An unknown type can be configured and played without an error; it simply yields nothing
        // to draw.
        EXPECT_FALSE(engine.getTransform(QStringLiteral("g")));
    }
}

TEST_F(LoopEngineTest, FramesRunWhileLoopsAreDrawnAndStopWhenNothingAsks)
{
    engine.configure(QStringLiteral("g"), {QStringLiteral("shake-x"), 1000, 1});
    engine.play(QStringLiteral("g"));
    // A painter that draws the loop on every frame keeps the frames coming.
    for (int i = 0; i < 10; ++i) {
        // Each frame is followed by a getTransform call, and that call is what keeps the next
        // frame coming.
        clock.advance(16);
        engine.getTransform(QStringLiteral("g"));
    }
    EXPECT_GE(redraws, 10);
    EXPECT_TRUE(frames.framePending());
    // The graphic is no longer drawn (removed, hidden): the clock falls silent.
    clock.advance(200);
    EXPECT_FALSE(frames.framePending());
    const int settled = redraws;
    clock.advance(5000);
    EXPECT_EQ(redraws, settled);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(AnimationTimer, TicksAndElapsedChecksFollowTheClock)
{
    VirtualClock clock;
    AnimationTimer timer(clock);
    // Before start() the timer reports no time and no elapsed interval, whatever the limit.
    EXPECT_EQ(timer.tick(), 0);
    EXPECT_FALSE(timer.checkElapsed(10));
    timer.start();
    EXPECT_TRUE(timer.active());
    EXPECT_EQ(timer.tick(), 0);
    EXPECT_FALSE(timer.checkElapsed(100));
    clock.advance(250);
    // tick() answers in seconds, while checkElapsed() takes milliseconds.
    EXPECT_DOUBLE_EQ(timer.tick(), 0.25);
    EXPECT_TRUE(timer.checkElapsed(100));
    clock.advance(50);
    // A successful check starts a new interval. Only 50 ms have passed since the one at 250 ms,
    // and the next success comes at 350 ms.
    EXPECT_FALSE(timer.checkElapsed(100));
    clock.advance(50);
    EXPECT_TRUE(timer.checkElapsed(100));
    timer.stop();
    clock.advance(50);
    EXPECT_EQ(timer.tick(), 0);
    // Starting again begins from zero, so the 50 ms spent stopped are not counted.
    timer.start();
    EXPECT_EQ(timer.tick(), 0);
}

} // namespace
} // namespace velmora
