/*
 * Declares and draws a dial for one value. The shared gauge helpers supply the base properties,
 * the labels and the chart built from this graphic, so this class adds just a title and a track
 * colour.
 */
#include "packages/plugins/chart/chart_gauge/chart_gauge_plugin.h"

#include "core/chart/round_chart_painter.h"
#include "packages/plugins/common/chart_theme.h"
#include "packages/plugins/common/gauge_settings.h"

namespace velmora {
namespace {

const char *EN_US = R"~({"chartGauge": {"label": "Gauge", "description": "A dial for one value with threshold alarms",
  "panelTitle": "Gauge settings", "properties": {"title": "Title", "gridColor": "Track colour"}}})~";
const char *ZH_CN = R"~({"chartGauge": {"label": "仪表盘", "description": "带阈值报警的单值仪表盘",
  "panelTitle": "仪表盘设置", "properties": {"title": "标题", "gridColor": "轨道颜色"}}})~";

} // namespace

plugins::TypeContent ChartGaugePlugin::content()
{
    std::vector<plugins::PropertySpec> properties = plugins::gaugeProperties();
    // Appended after the shared gauge properties, which keep their places at the front of the
    // list.
    properties.push_back({"title", "text", "", "style"});
    properties.push_back({"gridColor", "color", "@token:border", "style"});
    // The fields are filled by position, so the English messages and labels must each stay ahead
    // of the Chinese ones.
    return {std::move(properties),
            EN_US,
            ZH_CN,
            QStringLiteral("chart"),
            false,
            plugins::gaugeLabels(QStringLiteral("en-US")),
            plugins::gaugeLabels(QStringLiteral("zh-CN"))};
}

QStringList ChartGaugePlugin::themeFollowingProperties() const
{
    return {QStringLiteral("textColor"), QStringLiteral("gridColor")};
}

void ChartGaugePlugin::render(DrawContext &dc)
{
    chart::RoundChartPainter::paintGauge(dc.ctx().painter(), QRectF(QPointF(0, 0), dc.bounds().size()),
                                         plugins::gaugeChart(dc, *this));
}

} // namespace velmora
