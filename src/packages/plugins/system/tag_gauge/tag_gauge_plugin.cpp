/*
 * Shows one tag on a dial by joining shared parts: the gauge helpers supply the properties, labels
 * and chart built from this element, and RoundChartPainter paints it.
 */
#include "packages/plugins/system/tag_gauge/tag_gauge_plugin.h"

#include "core/chart/round_chart_painter.h"
#include "packages/plugins/common/gauge_settings.h"
#include "packages/plugins/common/tag_display.h"

namespace velmora {
namespace {

const char *EN_US = R"~({"tagGauge": {"label": "Tag gauge", "description": "One tag on a dial", "panelTitle": "Tag gauge settings"}})~";
const char *ZH_CN = R"~({"tagGauge": {"label": "变量仪表盘", "description": "以仪表盘显示一个变量", "panelTitle": "变量仪表盘设置"}})~";

} // namespace

plugins::TypeContent TagGaugePlugin::content()
{
    // Property labels come from gaugeLabels for each language, so the two texts above hold only
    // the type's own wording.
    return {plugins::gaugeProperties(), EN_US, ZH_CN, QStringLiteral("system"), true,
            plugins::gaugeLabels(QStringLiteral("en-US")), plugins::gaugeLabels(QStringLiteral("zh-CN"))};
}

void TagGaugePlugin::render(DrawContext &dc)
{
    plugins::QualityLook quality(dc, *this);
    chart::RoundChartPainter::paintGauge(dc.ctx().painter(), QRectF(QPointF(0, 0), dc.bounds().size()),
                                         plugins::gaugeChart(dc, *this));
}

} // namespace velmora
