/*
 * Holds the easing curves and the enter and loop transforms to values worked out by hand from
 * their formulas. Mostly a table row gives a type name and a progress, the function under test is
 * called with them, and the result is compared field by field. No clock or painter takes part, so
 * a failure here points at the maths and not at timing or drawing. The label lists are checked
 * too: their sizes are fixed numbers, so adding or removing a type means changing the counts here
 * as well.
 */
#include "core/animation/animation_types.h"
#include "core/animation/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace velmora {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Easing, CurvesHitTheirFormulaValues)
{
    // Rows sit on different branches of the piecewise curves. Ease at 0.25 is 2 * 0.25 * 0.25 =
    // 0.125, and at 0.75 it is 1 - 2 * 0.25 * 0.25 = 0.875. Bounce at 0.2 is on its first
    // parabola, 0.3025, and at 0.5 on the second, 0.765625. Results may leave the range 0 to 1:
    // elastic-out at 0.5 gives 1.015625 and back-in at 0.5 about -0.088. An unknown name falls
    // back to linear.
    const struct
    {
        const char *name;
        double t;
        double expected;
    } cases[] = {
        {"linear", 0.3, 0.3},
        {"ease", 0.25, 0.125},
        {"ease", 0.75, 0.875},
        {"ease-in-out", 0.75, 0.875},
        {"ease-in", 0.5, 0.25},
        {"ease-out", 0.5, 0.75},
        {"bounce", 0.2, 7.5625 * 0.04},
        {"bounce", 0.5, 7.5625 * std::pow(0.5 - 1.5 / 2.75, 2) + 0.75},
        {"bounce-out", 1, 1},
        {"bounce-in", 0, 0},
        {"bounce-in", 1, 1},
        {"elastic-in", 0, 0},
        {"elastic-in", 1, 1},
        {"elastic-out", 0, 0},
        {"elastic-out", 1, 1},
        {"elastic-out", 0.5, std::pow(2, -5) * std::sin((5 - 0.75) * 2 * kPi / 3) + 1},
        {"back-in", 1, 1},
        {"back-in", 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},
        {"back-out", 0, 0},
        {"back-out", 1, 1},
        {"no-such-curve", 0.42, 0.42},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
        EXPECT_NEAR(applyEasing(QString::fromUtf8(c.name), c.t), c.expected, 1e-12);
    }
    EXPECT_EQ(easingLabels().size(), 12u);
    // Whatever a curve does in between, it has to start at 0 and end at 1, or an animation would
    // jump at its first or last frame.
    for (const NamedLabel &easing : easingLabels()) {
        SCOPED_TRACE(easing.name.toStdString());
        EXPECT_NEAR(applyEasing(easing.name, 0), 0, 1e-9);
        EXPECT_NEAR(applyEasing(easing.name, 1), 1, 1e-9);
    }
}

TEST(EnterAnimationTypes, StartingStatesMatchTheirFormulas)
{
    // Offsets shrink in step with progress: slide-down-long-in at 0.25 still has 600 * 0.75 = 450
    // to go. Scales close their gap to 1 the same way, so 0.8 at the start becomes 0.9 halfway. An
    // unknown type gives the untouched default transform.
    const struct
    {
        const char *type;
        double p;
        // Fields a row leaves out keep their defaults, so the row also demands that the type
        // leaves them alone.
        AnimationTransform expected;
    } cases[] = {
        {"fade-in", 0.5, {.opacity = 0.5}},
        {"slide-left-in", 0, {.translateX = -150}},
        {"slide-right-in", 0.5, {.translateX = 75}},
        {"slide-up-long-in", 0, {.translateY = -600}},
        {"slide-down-long-in", 0.25, {.translateY = 450}},
        {"rotate-in", 0, {.opacity = 0, .scaleX = 0.8, .scaleY = 0.8, .rotation = -kPi}},
        {"rotate-cw-left-in", 0, {.opacity = 0, .scaleX = 0.8, .scaleY = 0.8, .rotation = -kPi, .translateX = -150}},
        {"rotate-ccw-right-in",
         0.5,
         {.opacity = 0.5, .scaleX = 0.9, .scaleY = 0.9, .rotation = kPi / 2, .translateX = 75}},
        {"bounce-in", 0, {.opacity = 0, .scaleX = 0.5, .scaleY = 0.5}},
        {"bounce-down-in", 0, {.opacity = 0, .scaleX = 0.5, .scaleY = 0.5, .translateY = 150}},
        {"scale-in", 0, {.opacity = 0, .scaleX = 0.3, .scaleY = 0.3}},
        {"scale-up-in", 0, {.opacity = 0, .scaleX = 0.3, .scaleY = 0.3, .translateY = -75}},
        {"light-speed-right-in", 0, {.opacity = 0, .skewX = kPi / 6, .translateX = 600}},
        {"light-speed-left-out", 1, {.opacity = 0, .skewX = -kPi / 6, .translateX = -600}},
        {"rotate-Y", 0.25, {.opacity = 0.25, .scaleX = 0}},
        {"rotate-center-X", 1, {.opacity = 1, .scaleY = 1}},
        {"rotate-left-long", 0.5, {.opacity = 0.5, .scaleY = 0, .rotation = kPi, .translateX = 400}},
        {"no-such-type", 0.3, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.p));
        const AnimationTransform t = getAnimationTransform(QString::fromUtf8(c.type), c.p, 200, 100);
        EXPECT_NEAR(t.opacity, c.expected.opacity, 1e-9);
        EXPECT_NEAR(t.skewX, c.expected.skewX, 1e-9);
        EXPECT_NEAR(t.scaleX, c.expected.scaleX, 1e-9);
        EXPECT_NEAR(t.scaleY, c.expected.scaleY, 1e-9);
        EXPECT_NEAR(t.rotation, c.expected.rotation, 1e-9);
        EXPECT_NEAR(t.translateX, c.expected.translateX, 1e-9);
        EXPECT_NEAR(t.translateY, c.expected.translateY, 1e-9);
        // Clipping belongs to the wipes tested below; the types in this table must leave it unset.
        EXPECT_FALSE(t.clip.has_value());
    }
}

TEST(EnterAnimationTypes, WipesClipInTheGraphicsOwnCoordinates)
{
    // At progress 0.25 a quarter of the 200 x 100 box shows: 50 wide or 25 high. The name tells
    // where the wipe heads, so expand-left starts at the right edge, x = 200 - 50 = 150, and
    // expand-up at the bottom, y = 100 - 25 = 75.
    const struct
    {
        const char *type;
        QRectF expected;
    } cases[] = {
        {"slide-expand-left", QRectF(150, 0, 50, 100)},
        {"slide-expand-right", QRectF(0, 0, 50, 100)},
        {"slide-expand-down", QRectF(0, 0, 200, 25)},
        {"slide-expand-up", QRectF(0, 75, 200, 25)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        const AnimationTransform t = getAnimationTransform(QString::fromUtf8(c.type), 0.25, 200, 100);
        // Has to stop the test on failure, since the next line dereferences the optional.
        ASSERT_TRUE(t.clip.has_value());
        EXPECT_EQ(*t.clip, c.expected);
    }
}

TEST(EnterAnimationTypes, EveryEnterTypeEndsWhereTheGraphicStands)
{
    ASSERT_EQ(enterAnimationLabels().size(), 36u);
    std::set<QString> names;
    for (const NamedLabel &type : enterAnimationLabels()) {
        SCOPED_TRACE(type.name.toStdString());
        names.insert(type.name);
        EXPECT_TRUE(isEnterAnimationType(type.name));
        const AnimationTransform t = getAnimationTransform(type.name, 1, 200, 100);
        if (type.name.endsWith(QLatin1String("-out")))
            continue; // the light-speed exits end gone
        EXPECT_NEAR(t.opacity, 1, 1e-9);
        EXPECT_NEAR(t.translateX, 0, 1e-9);
        EXPECT_NEAR(t.translateY, 0, 1e-9);
        EXPECT_NEAR(t.scaleX, 1, 1e-9);
        EXPECT_NEAR(t.scaleY, 1, 1e-9);
        // Whole turns count as no turn, so a type may end at 2 * pi instead of 0.
        EXPECT_NEAR(std::fmod(t.rotation, 2 * kPi), 0, 1e-9);
        EXPECT_NEAR(t.skewX, 0, 1e-9);
        // A wipe may still carry a clip at the end, but then it must uncover the whole box.
        if (t.clip)
            EXPECT_EQ(*t.clip, QRectF(0, 0, 200, 100));
    }
    // The set drops duplicates, so a size equal to the list's proves that the names are distinct.
    EXPECT_EQ(names.size(), 36u);
    // One less than 36 + 11, so the full list is not simply the enter and loop lists joined.
    EXPECT_EQ(allAnimationLabels().size(), 46u);
    // Loop types carry the "loop-" prefix in this list, while getLoopTransform takes the bare
    // name, as in the table below.
    EXPECT_EQ(allAnimationLabels().back().name, QStringLiteral("loop-rotate-pulse"));
    EXPECT_EQ(allAnimationLabels().back().label, QStringLiteral("扇形摆摆（循环）"));
}

TEST(LoopAnimationTypes, PhasesMatchTheirFormulas)
{
    const double deg15 = 15 * kPi / 180;
    // The time is a fraction of one cycle. Blink fits 0.6 + 0.4 * sin(2 * pi * t): 0.6 at 0, 1 at
    // 0.25 and 0.2 at 0.75. The shakes run twice as fast, so shake-x reaches 8 at 0.125 and
    // shake-y -8 at 0.375.
    const struct
    {
        const char *type;
        double t;
        LoopTransform expected;
    } cases[] = {
        {"blink", 0, {.opacity = 0.6}},
        {"blink", 0.25, {.opacity = 1}},
        {"blink", 0.75, {.opacity = 0.2}},
        {"fan-swing", 0.25, {.rotate = deg15}},
        {"bounce", 0.25, {.translateY = -10, .scaleX = 1.12, .scaleY = 1.12}},
        {"pulse-scale", 0.25, {.scaleX = 1.0, .scaleY = 1.0}},
        {"shake-x", 0.125, {.translateX = 8}},
        {"shake-y", 0.375, {.translateY = -8}},
        {"shake-xy", 0, {.translateX = 0, .translateY = 5.6}},
        {"fan-swing-alt", 0, {.rotate = 1.5 * deg15, .scaleX = 1, .scaleY = 1}},
        {"wobble-scale", 0.125, {.scaleX = 1, .scaleY = 1}},
        {"rotate-pulse", 0.25, {.rotate = deg15, .scaleX = 1.06, .scaleY = 1.06}},
    };
    // Where a row expects nothing, a missing value or a neutral one passes. Neutral is 0 for
    // offsets and turns and 1 for scales and opacity; one lambda serves both kinds, so it takes
    // either. Where a row names a value, even a neutral one such as translateX = 0, the field must
    // be set.
    const auto near = [](std::optional<double> actual, std::optional<double> expected) {
        if (!expected)
            return !actual || std::abs(*actual) < 1e-9 || std::abs(*actual - 1) < 1e-9;
        return actual && std::abs(*actual - *expected) < 1e-9;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.t));
        const auto t = getLoopTransform(QString::fromUtf8(c.type), c.t);
        ASSERT_TRUE(t.has_value());
        EXPECT_TRUE(near(t->translateX, c.expected.translateX));
        EXPECT_TRUE(near(t->translateY, c.expected.translateY));
        EXPECT_TRUE(near(t->rotate, c.expected.rotate));
        EXPECT_TRUE(near(t->scaleX, c.expected.scaleX));
        EXPECT_TRUE(near(t->scaleY, c.expected.scaleY));
        EXPECT_TRUE(near(t->opacity, c.expected.opacity));
    }
    // No transform at all, rather than a neutral one, is the answer for "none" and for unknown
    // names.
    EXPECT_FALSE(getLoopTransform(QStringLiteral("none"), 0.3));
    EXPECT_FALSE(getLoopTransform(QStringLiteral("spin"), 0.3));
    EXPECT_EQ(loopAnimationLabels().size(), 11u);
}

} // namespace
} // namespace velmora
