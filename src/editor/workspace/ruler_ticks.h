#pragma once

#include <QString>

#include <vector>

namespace velmora {

// Tick spacing in page units for a zoom factor: coarser as the page shrinks,
// so labels never crowd. `micro` is 0 where there are no micro ticks.
struct RulerIntervals
{
    double major = 0;
    double minor = 0;
    double micro = 0;
};

struct RulerTick
{
    enum class Kind { Major, Minor, Micro };
    double position = 0; // page units
    Kind kind = Kind::Minor;
    QString label; // major ticks only, and only when zoomed above one half
};

namespace ruler_ticks {

inline constexpr int MAX_TICKS = 500;

RulerIntervals intervalsFor(double scale);
// The ticks from the major multiple at or before `start` up to `end` (page units).
std::vector<RulerTick> ticks(double scale, double start, double end);

} // namespace ruler_ticks
} // namespace velmora
