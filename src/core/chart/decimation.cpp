/*
 * Thins a long line to what a row of pixel columns can show. decimateMinMax finds the window by
 * binary search, copies it point by point if it is short, and otherwise walks it once, gathering
 * indices in one Column and passing that to emitColumn when the column number changes. This relies
 * on ascending x, which keeps the points of a column next to each other.
 */
#include "core/chart/decimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::chart {
namespace {

constexpr double GAP = std::numeric_limits<double>::quiet_NaN();

struct Column
{
    size_t first = 0, low = 0, high = 0, last = 0;
    bool any = false;
    bool gap = false; // a NaN was met in this column
};

void emitColumn(const Column &c, const double *x, const double *y, std::vector<QPointF> &out)
{
    if (!c.any)
        return;
    // Sorting the two extremes by index keeps x ascending in the output. One point can fill
    // several roles, and equal indices are then neighbours, so comparing with the previous one is
    // enough to drop repeats.
    size_t picks[4] = {c.first, std::min(c.low, c.high), std::max(c.low, c.high), c.last};
    size_t previous = std::numeric_limits<size_t>::max();
    for (const size_t i : picks) {
        if (i == previous)
            continue;
        out.emplace_back(x[i], y[i]);
        previous = i;
    }
}

} // namespace

std::vector<QPointF> decimateMinMax(const double *x, const double *y, size_t count, double x0, double x1,
                                    int columns)
{
    std::vector<QPointF> out;
    if (count == 0 || !x || !y)
        return out;
    // The window plus one point beyond each edge.
    size_t begin = size_t(std::lower_bound(x, x + count, x0) - x);
    size_t end = size_t(std::upper_bound(x, x + count, x1) - x);
    begin = begin > 0 ? begin - 1 : 0;
    end = std::min(count, end + 1);
    // With 800 columns, up to 3200 points are copied as they are. Past this test x1 is greater
    // than x0, so the division below is sound.
    if (columns <= 0 || !(x1 > x0) || end - begin <= size_t(columns) * 4) {
        out.reserve(end - begin);
        bool inGap = false;
        for (size_t i = begin; i < end; ++i) {
            // A run of NaN values gives a single mark, and a run at the very start gives none, as
            // there is no line to break yet.
            if (std::isnan(y[i])) {
                if (!inGap && !out.empty())
                    out.emplace_back(x[i], GAP);
                inGap = true;
                continue;
            }
            out.emplace_back(x[i], y[i]);
            inGap = false;
        }
        return out;
    }
    out.reserve(size_t(columns) * 4 + 8);
    const double perColumn = columns / (x1 - x0);
    Column column;
    long current = std::numeric_limits<long>::min();
    for (size_t i = begin; i < end; ++i) {
        const long index = long(std::floor((x[i] - x0) * perColumn));
        if (index != current) {
            emitColumn(column, x, y, out);
            // The mark takes the x of the first point after the gap. The check on the last point
            // keeps several empty columns in a row from adding more than one mark.
            if (column.gap && !column.any && !out.empty() && !std::isnan(out.back().y()))
                out.emplace_back(x[i], GAP);
            column = Column{};
            current = index;
        }
        const double v = y[i];
        if (std::isnan(v)) {
            column.gap = true;
            continue;
        }
        if (!column.any) {
            // The first number in a column takes all four roles, and a gap flag set by earlier NaN
            // values is carried over.
            column = Column{i, i, i, i, true, column.gap};
            continue;
        }
        if (v < y[column.low])
            column.low = i;
        if (v > y[column.high])
            column.high = i;
        column.last = i;
    }
    emitColumn(column, x, y, out);
    return out;
}

} // namespace velmora::chart
