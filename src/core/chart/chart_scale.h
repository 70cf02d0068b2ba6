#pragma once

#include <QString>

#include <vector>

namespace velmora::chart {

// A value range widened to round tick values.
struct Ticks
{
    double min = 0;
    double max = 1;
    double step = 1;
    std::vector<double> values;
};

// About `maxCount` round ticks (1, 2 or 5 times a power of ten) covering
// [min, max]; an empty or non-finite range gets a usable one around it.
Ticks niceTicks(double min, double max, int maxCount = 6);

// Time ticks (milliseconds since the epoch) on round local-time steps
// (seconds, minutes, hours, days), at most `maxCount` of them, inside the range.
Ticks timeTicks(double fromMs, double toMs, int maxCount = 6);
// The label of a time tick: seconds shown below a minute's step, the date from a day's step.
QString timeTickLabel(double ms, double stepMs);
// A value tick's label: no more decimals than the step needs.
QString valueTickLabel(double value, double step);

} // namespace velmora::chart
