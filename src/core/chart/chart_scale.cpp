/*
 * Picks round tick positions for value and time axes and formats their labels. niceTicks widens
 * the range outward to whole steps, while timeTicks keeps the range as given and places its ticks
 * inside it. The label functions take the step as well, so the precision of a label follows the
 * spacing of the ticks.
 */
#include "core/chart/chart_scale.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace velmora::chart {
namespace {

constexpr double SECOND = 1000;
constexpr double MINUTE = 60 * SECOND;
constexpr double HOUR = 60 * MINUTE;
constexpr double DAY = 24 * HOUR;

// The span must be above zero for log10 to be finite. A span of 100 over 5 steps gives raw 20 and
// power 10, so 2 * 10 is the first step that is large enough.
double niceStep(double span, int count)
{
    const double raw = span / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// Offset of local time from UTC at `ms`, so steps land on local round times.
double localOffsetMs(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms)).offsetFromUtc() * SECOND;
}

} // namespace

Ticks niceTicks(double min, double max, int maxCount)
{
    if (!std::isfinite(min) || !std::isfinite(max)) {
        min = 0;
        max = 1;
    }
    if (min > max)
        std::swap(min, max);
    // A flat range would make the step zero. 50 to 50 becomes 45 to 55, and 0 to 0 becomes -1 to
    // 1.
    if (max - min < 1e-12) {
        const double pad = std::abs(min) > 1e-12 ? std::abs(min) * 0.1 : 1;
        min -= pad;
        max += pad;
    }
    Ticks t;
    // Rounding outward can add a tick: 3 to 103 with maxCount 6 gives step 20 and the range 0 to
    // 120, which is seven ticks.
    t.step = niceStep(max - min, std::max(1, maxCount - 1));
    t.min = std::floor(min / t.step) * t.step;
    t.max = std::ceil(max / t.step) * t.step;
    // The small tolerance keeps the last tick despite rounding errors that add up, and a tick that
    // misses zero by such an error is set to 0.
    for (double v = t.min; v <= t.max + t.step * 1e-9; v += t.step)
        t.values.push_back(std::abs(v) < t.step * 1e-9 ? 0 : v);
    return t;
}

Ticks timeTicks(double fromMs, double toMs, int maxCount)
{
    Ticks t;
    if (!std::isfinite(fromMs) || !std::isfinite(toMs) || toMs <= fromMs)
        return t;
    static const double steps[] = {SECOND,     2 * SECOND, 5 * SECOND,  10 * SECOND, 15 * SECOND, 30 * SECOND,
                                   MINUTE,     2 * MINUTE, 5 * MINUTE,  10 * MINUTE, 15 * MINUTE, 30 * MINUTE,
                                   HOUR,       2 * HOUR,   3 * HOUR,    6 * HOUR,    12 * HOUR,   DAY,
                                   2 * DAY,    7 * DAY,    14 * DAY,    30 * DAY,    91 * DAY,    365 * DAY};
    const double span = toMs - fromMs;
    const auto fits = std::find_if(std::begin(steps), std::end(steps),
                                   [&](double s) { return span / s <= std::max(1, maxCount); });
    t.step = fits == std::end(steps) ? niceStep(span, maxCount) : *fits;
    t.min = fromMs;
    t.max = toMs;
    const double offset = localOffsetMs(fromMs);
    // Rounds up in local time and shifts back: at UTC+2 a one-day step starts at 22:00 UTC, which
    // is local midnight.
    for (double v = std::ceil((fromMs + offset) / t.step) * t.step - offset; v <= toMs; v += t.step)
        t.values.push_back(v);
    return t;
}

QString timeTickLabel(double ms, double stepMs)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(ms));
    if (stepMs >= DAY)
        return at.toString(QStringLiteral("MM-dd"));
    return at.toString(stepMs < MINUTE ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString valueTickLabel(double value, double step)
{
    // A step of 0.05 gives 2 decimals. The 1e-9 keeps a step of 0.1 from being rounded up to 2.
    const int decimals = step >= 1 || step <= 0 ? 0 : std::min(10, int(std::ceil(-std::log10(step) - 1e-9)));
    return QString::number(value, 'f', decimals);
}

} // namespace velmora::chart
