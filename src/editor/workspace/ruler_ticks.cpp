/*
 * Works out ruler marks between two positions: the scale picks the spacing, then the range is
 * walked from a major mark at or before its start.
 */
#include "editor/workspace/ruler_ticks.h"

#include <algorithm>
#include <cmath>

namespace velmora::ruler_ticks {

namespace {

// The tolerance absorbs floating point error: a ratio of 2.9999999 counts as 3.
bool isMultiple(double value, double step)
{
    const double ratio = value / step;
    return std::abs(ratio - std::round(ratio)) < 1e-6;
}

} // namespace

// Upper bounds are inclusive: scale 1 gives 200 and 50, scale 1.01 gives 100 and 20.
RulerIntervals intervalsFor(double scale)
{
    if (scale <= 0.1)
        return {2000, 500};
    if (scale <= 0.25)
        return {1000, 200};
    if (scale <= 0.5)
        return {500, 100};
    if (scale <= 1)
        return {200, 50};
    if (scale <= 2)
        return {100, 20};
    if (scale <= 4)
        return {50, 10};
    if (scale <= 8)
        return {25, 5, 1};
    return {10, 2, 1};
}

std::vector<RulerTick> ticks(double scale, double start, double end)
{
    std::vector<RulerTick> result;
    // Written as negations so that NaN is rejected too.
    if (!(scale > 0) || !(end > start))
        return result;
    const RulerIntervals intervals = intervalsFor(scale);
    const double step = intervals.micro > 0 ? intervals.micro : intervals.minor;
    // At scale 1, start -30 gives -200; -200 to -50 are skipped below and 0 is the first tick.
    const double first = std::floor(start / intervals.major) * intervals.major;
    // Capped as a double, before the conversion, so a huge range cannot overflow int.
    const int count = int(std::min<double>(std::ceil((end - first) / step) + 1, MAX_TICKS));
    const bool labelled = scale > 0.5;
    result.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double position = first + i * step;
        if (position > end)
            break;
        if (position < start)
            continue;
        RulerTick tick{position, RulerTick::Kind::Micro, {}};
        // Tested first, because major positions are also multiples of the minor interval.
        if (isMultiple(position, intervals.major)) {
            tick.kind = RulerTick::Kind::Major;
            if (labelled)
                tick.label = QString::number(std::lround(position));
        } else if (isMultiple(position, intervals.minor)) {
            tick.kind = RulerTick::Kind::Minor;
        }
        result.push_back(tick);
    }
    return result;
}

} // namespace velmora::ruler_ticks
