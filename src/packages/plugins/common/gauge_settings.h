#pragma once

#include "core/chart/chart_model.h"
#include "packages/plugins/common/plugin_support.h"

namespace velmora {
class BasePlugin;
class DrawContext;
}

namespace velmora::plugins {

// The dial settings the tag gauge and the chart gauge share, and the dial they describe.
std::vector<PropertySpec> gaugeProperties();
// Their labels in one locale.
QJsonObject gaugeLabels(const QString &locale);
chart::GaugeChart gaugeChart(DrawContext &dc, const BasePlugin &graphic);

} // namespace velmora::plugins
