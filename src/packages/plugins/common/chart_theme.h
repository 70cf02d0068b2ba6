#pragma once

#include "core/chart/chart_model.h"
#include "core/draw/base_plugin.h"
#include "packages/plugins/common/plugin_support.h"

namespace velmora::plugins {

// A chart's colours from a graphic's properties, theme tokens resolved:
// `textColor`, `gridColor`, `axisColor`, `backgroundColor`, and `colors`
// (a comma-separated palette) when the graphic sets them.
chart::ChartTheme chartTheme(DrawContext &dc, const BasePlugin &graphic);

// The frame settings every chart type shares (title, colours, font size,
// palette, legend) and their labels in one locale.
std::vector<PropertySpec> chartFrameProperties(const QString &title);
QJsonObject chartFrameLabels(const QString &locale);
// A chart type's content: its own properties (first), then the frame's, in the chart category.
TypeContent chartTypeContent(std::vector<PropertySpec> own, const QString &title, const char *enUS, const char *zhCN);
// The data a chart shows, bindable so a data source can deliver it.
PropertySpec chartDataProperty(const QString &defaultText);
// The frame colours that follow the theme.
QStringList chartThemeFollowing();

// Numbers from a comma-separated text ("12, 7.5, 3"); what is not a number is NaN.
std::vector<double> numberList(const QString &text);
QStringList textList(const QString &text);

} // namespace velmora::plugins
