/*
 * Turns an animation name and a position in time into a transform. One table serves the one-shot
 * animations, with progress p running from 0 to 1, the other the loops, with t counting in whole
 * periods; the public functions look a name up and run its function. No state is kept between
 * calls, so equal inputs give equal results and the caller drives the time. The label lists are
 * written separately from the tables, so a new animation needs an entry in both.
 */
#include "core/animation/animation_types.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {

using namespace animation;
constexpr double kPi = std::numbers::pi;

enum class Direction { Right, Left, Up, Down };

// Sets one axis and leaves the other untouched. Up is negative because y grows downwards on
// screen.
void offset(AnimationTransform &t, Direction direction, double d)
{
    switch (direction) {
    case Direction::Right:
        t.translateX = d;
        break;
    case Direction::Left:
        t.translateX = -d;
        break;
    case Direction::Up:
        t.translateY = -d;
        break;
    case Direction::Down:
        t.translateY = d;
        break;
    }
}

// The direction names the side of the displacement, which shrinks to nothing: Right with a
// distance of 100 gives translateX 100 at p = 0, 25 at p = 0.75 and 0 at p = 1.
AnimationTransform slide(double p, Direction direction, double distance)
{
    AnimationTransform t;
    offset(t, direction, distance * (1 - p));
    return t;
}

// sign -1 turns clockwise into the graphic, +1 counter-clockwise.
AnimationTransform rotateIn(double p, double sign, double shiftX)
{
    AnimationTransform t;
    // Starts half a turn away and unwinds to zero. At p = 0.5 with sign -1 and shiftX 150 the
    // rotation is -pi/2, the opacity 0.5, the scale 0.9 and the shift 75; at p = 1 the graphic is
    // at rest.
    t.rotation = sign * kPi * (1 - p);
    t.opacity = p;
    t.scaleX = t.scaleY = 0.8 + 0.2 * p;
    t.translateX = shiftX * (1 - p);
    return t;
}

// Scale, opacity and offset all follow the eased value b and not p, so they bounce in step. The
// graphic comes to rest exactly only if bounceEasing() returns 1 at p = 1. Without a direction it
// grows in place.
AnimationTransform bounceIn(double p, std::optional<Direction> direction)
{
    const double b = bounceEasing(p);
    AnimationTransform t;
    t.scaleX = t.scaleY = 0.5 + 0.5 * b;
    t.opacity = b;
    if (direction)
        offset(t, *direction, SHORT_DIST * (1 - b));
    return t;
}

// Linear in p, unlike bounceIn(): at p = 0.5 the scale is 0.65, the opacity 0.5 and the offset, if
// a direction is given, 37.5.
AnimationTransform scaleIn(double p, std::optional<Direction> direction)
{
    AnimationTransform t;
    t.scaleX = t.scaleY = 0.3 + 0.7 * p;
    t.opacity = p;
    if (direction)
        offset(t, *direction, 75 * (1 - p));
    return t;
}

AnimationTransform lightSpeed(double p, double sigma, bool in)
{
    // Equals 1 - (1 - p)², a curve that starts fast and slows down: p = 0.5 already gives 0.75.
    const double e = p * (2 - p);
    // The share of the full distance still to go, or already gone when leaving. At p = 0.5 with
    // sigma 1, entering gives a shift of 150 and opacity 0.75, leaving gives 450 and 0.25. Shift
    // and skew use the same share, so the slant vanishes just as the graphic reaches its place.
    const double away = in ? 1 - e : e;
    AnimationTransform t;
    t.translateX = sigma * 600 * away;
    t.skewX = sigma * away * LIGHT_SPEED_SKEW;
    t.opacity = in ? e : 1 - e;
    return t;
}

// The flips keep the graphic at zero width (or height) for the first half.
double flip(double p)
{
    // The cosine runs from -1 at p = 0 through 0 at p = 0.5 to 1 at p = 1. Negative values would
    // draw the graphic mirrored, so they are cut to zero; p = 0.75 gives about 0.71.
    return std::max(0.0, std::cos(kPi * (1 - p)));
}

// A flip about the vertical (or horizontal) axis, fading in.
AnimationTransform flipIn(double p, bool aboutVertical)
{
    // The conditional below picks one of the two scale fields to write to; the other keeps its
    // default.
    AnimationTransform t;
    (aboutVertical ? t.scaleX : t.scaleY) = flip(p);
    // The opacity rises from the start although the graphic has no extent until p = 0.5, so it
    // first appears about half opaque.
    t.opacity = p;
    return t;
}

using EnterFn = AnimationTransform (*)(double p, double w, double h);

// Built once on first use and then shared. The entries are lambdas without captures, stored as
// plain function pointers, so a missing name reads as null. Width and height matter only to the
// slide-expand entries. The two light-speed "-out" entries live here as well; they start at rest
// and end invisible.
const QHash<QString, EnterFn> &enterTable()
{
    static const QHash<QString, EnterFn> table{
        {QStringLiteral("fade-in"),
         [](double p, double, double) {
             AnimationTransform t;
             t.opacity = p;
             return t;
         }},
        {QStringLiteral("slide-right-in"),
         [](double p, double, double) { return slide(p, Direction::Right, SHORT_DIST); }},
        {QStringLiteral("slide-left-in"),
         [](double p, double, double) { return slide(p, Direction::Left, SHORT_DIST); }},
        {QStringLiteral("slide-up-in"), [](double p, double, double) { return slide(p, Direction::Up, SHORT_DIST); }},
        {QStringLiteral("slide-down-in"),
         [](double p, double, double) { return slide(p, Direction::Down, SHORT_DIST); }},
        {QStringLiteral("slide-right-long-in"),
         [](double p, double, double) { return slide(p, Direction::Right, LONG_DIST); }},
        {QStringLiteral("slide-left-long-in"),
         [](double p, double, double) { return slide(p, Direction::Left, LONG_DIST); }},
        {QStringLiteral("slide-up-long-in"),
         [](double p, double, double) { return slide(p, Direction::Up, LONG_DIST); }},
        {QStringLiteral("slide-down-long-in"),
         [](double p, double, double) { return slide(p, Direction::Down, LONG_DIST); }},
        {QStringLiteral("rotate-in"), [](double p, double, double) { return rotateIn(p, -1, 0); }},
        {QStringLiteral("rotate-cw-left-in"), [](double p, double, double) { return rotateIn(p, -1, -150); }},
        {QStringLiteral("rotate-cw-right-in"), [](double p, double, double) { return rotateIn(p, -1, 150); }},
        {QStringLiteral("rotate-ccw-left-in"), [](double p, double, double) { return rotateIn(p, 1, -150); }},
        {QStringLiteral("rotate-ccw-right-in"), [](double p, double, double) { return rotateIn(p, 1, 150); }},
        {QStringLiteral("bounce-in"), [](double p, double, double) { return bounceIn(p, std::nullopt); }},
        {QStringLiteral("bounce-right-in"), [](double p, double, double) { return bounceIn(p, Direction::Right); }},
        {QStringLiteral("bounce-left-in"), [](double p, double, double) { return bounceIn(p, Direction::Left); }},
        {QStringLiteral("bounce-up-in"), [](double p, double, double) { return bounceIn(p, Direction::Up); }},
        {QStringLiteral("bounce-down-in"), [](double p, double, double) { return bounceIn(p, Direction::Down); }},
        {QStringLiteral("scale-in"), [](double p, double, double) { return scaleIn(p, std::nullopt); }},
        {QStringLiteral("scale-left-in"), [](double p, double, double) { return scaleIn(p, Direction::Left); }},
        {QStringLiteral("scale-right-in"), [](double p, double, double) { return scaleIn(p, Direction::Right); }},
        {QStringLiteral("scale-up-in"), [](double p, double, double) { return scaleIn(p, Direction::Up); }},
        {QStringLiteral("scale-down-in"), [](double p, double, double) { return scaleIn(p, Direction::Down); }},
        {QStringLiteral("slide-expand-right"),
         [](double p, double w, double h) {
             AnimationTransform t;
             // The expand entries move nothing and only widen a clip rectangle. Here the left edge
             // stays fixed: w = 200 and p = 0.25 show x from 0 to 50.
             t.clip = QRectF(0, 0, w * p, h);
             return t;
         }},
        {QStringLiteral("slide-expand-left"),
         [](double p, double w, double h) {
             AnimationTransform t;
             // The right edge stays fixed, so x has to move as the width grows: w = 200 and p =
             // 0.25 show x from 150 to 200.
             t.clip = QRectF(w * (1 - p), 0, w * p, h);
             return t;
         }},
        {QStringLiteral("slide-expand-down"),
         [](double p, double w, double h) {
             AnimationTransform t;
             // The top edge stays fixed and the visible part grows downwards.
             t.clip = QRectF(0, 0, w, h * p);
             return t;
         }},
        {QStringLiteral("slide-expand-up"),
         [](double p, double w, double h) {
             AnimationTransform t;
             // The bottom edge stays fixed: h = 80 and p = 0.25 give y = 60 and a height of 20.
             t.clip = QRectF(0, h * (1 - p), w, h * p);
             return t;
         }},
        {QStringLiteral("light-speed-right-in"), [](double p, double, double) { return lightSpeed(p, 1, true); }},
        {QStringLiteral("light-speed-left-in"), [](double p, double, double) { return lightSpeed(p, -1, true); }},
        {QStringLiteral("light-speed-right-out"), [](double p, double, double) { return lightSpeed(p, 1, false); }},
        {QStringLiteral("light-speed-left-out"), [](double p, double, double) { return lightSpeed(p, -1, false); }},
        {QStringLiteral("rotate-Y"), [](double p, double, double) { return flipIn(p, true); }},
        {QStringLiteral("rotate-center-Y"), [](double p, double, double) { return flipIn(p, true); }},
        {QStringLiteral("rotate-center-X"), [](double p, double, double) { return flipIn(p, false); }},
        {QStringLiteral("rotate-left-long"),
         [](double p, double, double) {
             // Adds a long shift and a full turn to the flip. At p = 0.75 the shift is 200, the
             // rotation pi/2 and the vertical scale about 0.71; the first half of the travel is
             // not seen, because the flip holds the height at zero.
             AnimationTransform t = flipIn(p, false);
             t.translateX = 800 * (1 - p);
             t.rotation = 2 * kPi * (1 - p);
             return t;
         }},
    };
    return table;
}

// A whole number of cycles brings the sine back to its start at t = 1, so the loop repeats without
// a jump. A fractional count would break that. Values of t above 1 simply carry on.
double wave(double t, double cycles)
{
    return std::sin(2 * kPi * cycles * t);
}

// Sets both scales and passes the other fields through, so it can finish a transform that already
// has a shift or rotation.
LoopTransform scaled(LoopTransform t, double s)
{
    t.scaleX = s;
    t.scaleY = s;
    return t;
}

using LoopFn = LoopTransform (*)(double t);

// Works like enterTable(), but each function here must give the same transform at t = 0 and t = 1,
// or the loop would jerk at the seam.
const QHash<QString, LoopFn> &loopTable()
{
    static const QHash<QString, LoopFn> table{
        {QStringLiteral("bounce"),
         [](double t) {
             // The absolute value turns one sine period into two hops. At t = 0.25 the graphic is
             // 10 units up and scaled to 1.12; at t = 0.5 it is back at rest.
             const double y = std::abs(wave(t, 1));
             LoopTransform r;
             r.translateY = -10 * y;
             return scaled(r, 1 + 0.12 * y);
         }},
        {QStringLiteral("blink"),
         [](double t) {
             LoopTransform r;
             // Maps the sine range -1 to 1 onto 0.2 to 1, so the graphic never disappears fully: t
             // = 0 gives 0.6, t = 0.25 gives 1 and t = 0.75 gives 0.2.
             r.opacity = 0.2 + 0.8 * (wave(t, 1) + 1) / 2;
             return r;
         }},
        {QStringLiteral("pulse-scale"),
         [](double t) { return scaled({}, SCALE_PULSE_MIN + 0.1 * (wave(t, 1) + 1) / 2); }},
        {QStringLiteral("shake-x"),
         [](double t) {
             LoopTransform r;
             // Two shakes per period; the first peak is at t = 0.125.
             r.translateX = SHAKE_AMP * wave(t, 2);
             return r;
         }},
        {QStringLiteral("shake-y"),
         [](double t) {
             LoopTransform r;
             r.translateY = SHAKE_AMP * wave(t, 2);
             return r;
         }},
        {QStringLiteral("shake-xy"),
         [](double t) {
             LoopTransform r;
             r.translateX = SHAKE_AMP * wave(t, 2);
             // Three vertical swings against two horizontal ones make the path a closed curve
             // instead of a slanted line. The cosine starts at its peak, so at t = 0 the graphic
             // is already 0.7 * SHAKE_AMP off its place.
             r.translateY = SHAKE_AMP * 0.7 * std::cos(6 * kPi * t);
             return r;
         }},
        {QStringLiteral("fan-swing"),
         [](double t) {
             LoopTransform r;
             r.rotate = FAN_SWING_MAX_ANGLE * wave(t, 1);
             return r;
         }},
        {QStringLiteral("fan-swing-alt"),
         [](double t) {
             LoopTransform r;
             // The quarter-period offset makes the swing start fully deflected: 1.5 times the
             // maximum angle at t = 0, zero at t = 0.25 and the opposite extreme at t = 0.5.
             r.rotate = FAN_SWING_MAX_ANGLE * 1.5 * std::sin(2 * kPi * t + kPi / 2);
             // The absolute value of two cycles gives four swellings per period, each up to 1.05.
             return scaled(r, 1 + 0.05 * std::abs(wave(t, 2)));
         }},
        {QStringLiteral("wobble-scale"), [](double t) { return scaled({}, 0.92 + 0.08 * wave(t, 2)); }},
        {QStringLiteral("rotate-pulse"),
         [](double t) {
             LoopTransform r;
             r.rotate = FAN_SWING_MAX_ANGLE * wave(t, 1);
             // Six swellings up to 1.06 during one full swing, since three cycles are folded
             // upwards.
             return scaled(r, 1 + 0.06 * std::abs(wave(t, 3)));
         }},
    };
    return table;
}

} // namespace

// An unknown name yields a default transform, so the result alone does not reveal a wrong name;
// isEnterAnimationType() does. The value p is passed on without being limited to 0 to 1.
AnimationTransform getAnimationTransform(const QString &type, double p, double width, double height)
{
    const auto fn = enterTable().value(type);
    return fn ? fn(p, width, height) : AnimationTransform{};
}

bool isEnterAnimationType(const QString &type)
{
    return enterTable().contains(type);
}

// Expects the bare loop name, without the prefix that allAnimationLabels() adds. No value comes
// back for an unknown name, and none for "none", which has a label but no table entry.
std::optional<LoopTransform> getLoopTransform(const QString &type, double t)
{
    const auto fn = loopTable().value(type);
    if (!fn)
        return std::nullopt;
    return fn(t);
}

// A vector because the order of a list offered for choice matters, and the hash tables above have
// no fixed order.
const std::vector<NamedLabel> &enterAnimationLabels()
{
    static const std::vector<NamedLabel> labels{
        {QStringLiteral("fade-in"), QStringLiteral("渐显")},
        {QStringLiteral("slide-right-in"), QStringLiteral("向右进入")},
        {QStringLiteral("slide-left-in"), QStringLiteral("向左进入")},
        {QStringLiteral("slide-up-in"), QStringLiteral("向上进入")},
        {QStringLiteral("slide-down-in"), QStringLiteral("向下进入")},
        {QStringLiteral("slide-right-long-in"), QStringLiteral("向右长距进入")},
        {QStringLiteral("slide-left-long-in"), QStringLiteral("向左长距进入")},
        {QStringLiteral("slide-up-long-in"), QStringLiteral("向上长距进入")},
        {QStringLiteral("slide-down-long-in"), QStringLiteral("向下长距进入")},
        {QStringLiteral("rotate-in"), QStringLiteral("旋转进入")},
        {QStringLiteral("rotate-cw-left-in"), QStringLiteral("左顺时针旋转")},
        {QStringLiteral("rotate-cw-right-in"), QStringLiteral("右顺时针旋转")},
        {QStringLiteral("rotate-ccw-left-in"), QStringLiteral("左逆时针旋转")},
        {QStringLiteral("rotate-ccw-right-in"), QStringLiteral("右逆时针旋转")},
        {QStringLiteral("bounce-in"), QStringLiteral("弹入")},
        {QStringLiteral("bounce-right-in"), QStringLiteral("向右弹入")},
        {QStringLiteral("bounce-left-in"), QStringLiteral("向左弹入")},
        {QStringLiteral("bounce-up-in"), QStringLiteral("向上弹入")},
        {QStringLiteral("bounce-down-in"), QStringLiteral("向下弹入")},
        {QStringLiteral("scale-in"), QStringLiteral("由小变大进入")},
        {QStringLiteral("scale-left-in"), QStringLiteral("左变大进入")},
        {QStringLiteral("scale-right-in"), QStringLiteral("右变大进入")},
        {QStringLiteral("scale-up-in"), QStringLiteral("向上变大进入")},
        {QStringLiteral("scale-down-in"), QStringLiteral("向下变大进入")},
        {QStringLiteral("slide-expand-right"), QStringLiteral("向右滑动展开")},
        {QStringLiteral("slide-expand-left"), QStringLiteral("向左滑动展开")},
        {QStringLiteral("slide-expand-down"), QStringLiteral("向下滑动展开")},
        {QStringLiteral("slide-expand-up"), QStringLiteral("向上滑动展开")},
        {QStringLiteral("light-speed-right-in"), QStringLiteral("光速从右进入")},
        {QStringLiteral("light-speed-left-in"), QStringLiteral("光速从左进入")},
        {QStringLiteral("light-speed-right-out"), QStringLiteral("光速从右退出")},
        {QStringLiteral("light-speed-left-out"), QStringLiteral("光速从左退出")},
        {QStringLiteral("rotate-Y"), QStringLiteral("Y轴旋转")},
        {QStringLiteral("rotate-center-Y"), QStringLiteral("中心Y轴旋转")},
        {QStringLiteral("rotate-center-X"), QStringLiteral("中心X轴旋转")},
        {QStringLiteral("rotate-left-long"), QStringLiteral("左长半径旋转")},
    };
    return labels;
}

const std::vector<NamedLabel> &loopAnimationLabels()
{
    static const std::vector<NamedLabel> labels{
        {QStringLiteral("none"), QStringLiteral("无")},
        {QStringLiteral("bounce"), QStringLiteral("弹跳")},
        {QStringLiteral("blink"), QStringLiteral("闪烁")},
        {QStringLiteral("pulse-scale"), QStringLiteral("放大缩小")},
        {QStringLiteral("shake-x"), QStringLiteral("左右晃动")},
        {QStringLiteral("shake-y"), QStringLiteral("上下晃动")},
        {QStringLiteral("shake-xy"), QStringLiteral("左右上下晃动")},
        {QStringLiteral("fan-swing"), QStringLiteral("扇形摇摆")},
        {QStringLiteral("fan-swing-alt"), QStringLiteral("扇形摆摆")},
        {QStringLiteral("wobble-scale"), QStringLiteral("放大晃动缩小")},
        {QStringLiteral("rotate-pulse"), QStringLiteral("扇形摆摆")},
    };
    return labels;
}

const std::vector<NamedLabel> &allAnimationLabels()
{
    // The lambda runs once, on the first call; later calls return the same list.
    static const std::vector<NamedLabel> labels = [] {
        std::vector<NamedLabel> all = enterAnimationLabels();
        for (const NamedLabel &loop : loopAnimationLabels()) {
            // "none" is left out, as a prefixed "none" would name a loop that does nothing.
            if (loop.name != QLatin1String("none"))
                all.push_back(
                    {QLatin1String(animation::LOOP_PREFIX) + loop.name, loop.label + QStringLiteral("（循环）")});
        }
        return all;
    }();
    return labels;
}

} // namespace velmora
