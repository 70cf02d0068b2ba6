#pragma once

#include <QPointF>

#include <cstddef>
#include <vector>

namespace velmora::chart {

// Reduces a series with ascending x to at most four points per pixel column
// of [x0, x1]: the column's first, lowest, highest and last value in their
// own order, so every spike survives and the drawn line looks the same.
// Points outside the window are dropped except the nearest one on each side
// (the line runs on to the edge). NaN values are skipped; a column holding
// only NaN leaves a gap, marked by a point whose y is NaN. Short series come
// back as they are, with the same gap marks.
std::vector<QPointF> decimateMinMax(const double *x, const double *y, size_t count, double x0, double x1,
                                    int columns);
inline std::vector<QPointF> decimateMinMax(const std::vector<double> &x, const std::vector<double> &y, double x0,
                                           double x1, int columns)
{
    return decimateMinMax(x.data(), y.data(), std::min(x.size(), y.size()), x0, x1, columns);
}

} // namespace velmora::chart
