/*
 * Maps linear animation progress to eased progress by curve name. applyEasing looks the name up in
 * a table of function pointers that is built on first use and only read afterwards, then calls the
 * curve it finds. The curves keep no state, so a result depends on the arguments alone. Names may
 * share a curve: "ease" and "ease-in-out" run the same function, as do "bounce" and "bounce-out".
 */
#include "core/animation/easing.h"

#include <QHash>

#include <cmath>
#include <functional>
#include <numbers>

namespace velmora {

namespace {

constexpr double kBackOvershoot = 1.70158;
constexpr double kElasticPeriod = 2 * std::numbers::pi / 3; // c4

double easeInOut(double t)
{
    // Both halves give 0.5 at t = 0.5, so the curve has no step in the middle.
    return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
}

double elasticIn(double t)
{
    // The formula gives about -0.0005 at t = 0, so this guard makes the curve start at exactly 0.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return -std::pow(2, 10 * t - 10) * std::sin((10 * t - 10.75) * kElasticPeriod);
}

double elasticOut(double t)
{
    if (t <= 0)
        return 0;
    // Without this guard the formula would end near 1.0005 instead of exactly 1.
    if (t >= 1)
        return 1;
    return std::pow(2, -10 * t) * std::sin((10 * t - 0.75) * kElasticPeriod) + 1;
}

const QHash<QString, double (*)(double)> &easingTable()
{
    static const QHash<QString, double (*)(double)> table{
        {QStringLiteral("linear"), [](double t) { return t; }},
        {QStringLiteral("ease"), easeInOut},
        {QStringLiteral("ease-in"), [](double t) { return t * t; }},
        {QStringLiteral("ease-out"), [](double t) { return t * (2 - t); }},
        {QStringLiteral("ease-in-out"), easeInOut},
        {QStringLiteral("bounce"), bounceEasing},
        {QStringLiteral("bounce-in"), [](double t) { return 1 - bounceEasing(1 - t); }},
        {QStringLiteral("bounce-out"), bounceEasing},
        {QStringLiteral("elastic-in"), elasticIn},
        {QStringLiteral("elastic-out"), elasticOut},
        {QStringLiteral("back-in"), [](double t) { return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot); }},
        {QStringLiteral("back-out"),
         [](double t) {
             // At t = 0.5, u is -0.5 and the result is about 1.088, already past the target.
             const double u = t - 1;
             return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
         }},
    };
    return table;
}

} // namespace

double bounceEasing(double t)
{
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        // Each later arc is the same parabola, shifted and lifted so that it meets its neighbours
        // at 1. For t = 0.5, the shifted t is about -0.045 and the result is 0.0156 + 0.75 =
        // 0.7656.
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

double applyEasing(const QString &name, double t)
{
    // value() yields a null pointer for an unknown name, which the next line turns into linear
    // progress.
    const auto fn = easingTable().value(name);
    return fn ? fn(t) : t;
}

const std::vector<NamedLabel> &easingLabels()
{
    static const std::vector<NamedLabel> labels{
        {QStringLiteral("linear"), QStringLiteral("线性")},
        {QStringLiteral("ease"), QStringLiteral("缓动")},
        {QStringLiteral("ease-in"), QStringLiteral("缓入")},
        {QStringLiteral("ease-out"), QStringLiteral("缓出")},
        {QStringLiteral("ease-in-out"), QStringLiteral("缓入缓出")},
        {QStringLiteral("bounce"), QStringLiteral("弹跳")},
        {QStringLiteral("bounce-in"), QStringLiteral("弹跳进入")},
        {QStringLiteral("bounce-out"), QStringLiteral("弹跳退出")},
        {QStringLiteral("elastic-in"), QStringLiteral("弹性进入")},
        {QStringLiteral("elastic-out"), QStringLiteral("弹性退出")},
        {QStringLiteral("back-in"), QStringLiteral("回弹进入")},
        {QStringLiteral("back-out"), QStringLiteral("回弹退出")},
    };
    return labels;
}

} // namespace velmora
