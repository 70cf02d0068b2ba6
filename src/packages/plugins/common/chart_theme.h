#pragma once

#include "core/chart/chart_model.h"
#include "core/draw/base_plugin.h"

namespace velmora::plugins {

// A chart's colours from a graphic's properties, theme tokens resolved:
// `textColor`, `gridColor`, `axisColor`, `backgroundColor`, and `colors`
// (a comma-separated palette) when the graphic sets them.
chart::ChartTheme chartTheme(DrawContext &dc, const BasePlugin &graphic);

// Numbers from a comma-separated text ("12, 7.5, 3"); what is not a number is NaN.
std::vector<double> numberList(const QString &text);
QStringList textList(const QString &text);

} // namespace velmora::plugins
