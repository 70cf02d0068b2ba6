#pragma once

#include "core/chart/chart_model.h"

#include <QJsonValue>

namespace velmora::plugins {

// Chart data as a page stores it or a data source delivers it. Series: a JSON
// array of numbers (one series), of arrays (several), or text with series
// separated by ";" and values by ","; x is the index. Unreadable values are NaN.
std::vector<chart::Series> seriesFrom(const QJsonValue &data, const QStringList &names = {});
// Slices: a JSON array of {"name", "value"} objects, or text "Running: 12, Stopped: 3".
std::vector<chart::PieSlice> slicesFrom(const QJsonValue &data);
// Timed samples: a JSON array of [time ms, value] pairs (or of numbers, a second apart).
chart::Series samplesFrom(const QJsonValue &data);

} // namespace velmora::plugins
