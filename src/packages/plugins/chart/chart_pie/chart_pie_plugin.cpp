/*
 * Declares and draws a pie or donut of named values. content() gives the defaults and messages;
 * render() converts the stored data into slices, adds the display settings and theme, and passes
 * the result to the round chart painter. Nothing is kept between draws.
 */
#include "packages/plugins/chart/chart_pie/chart_pie_plugin.h"

#include "core/chart/round_chart_painter.h"
#include "packages/plugins/common/chart_data.h"
#include "packages/plugins/common/chart_theme.h"

namespace velmora {
namespace {

const char *EN_US = R"~({"chartPie": {"label": "Pie chart", "description": "A pie or donut from static or delivered data",
  "panelTitle": "Pie chart settings", "properties": {"donut": "Donut", "innerRadius": "Inner radius", "showLabels": "Labels"}}})~";
const char *ZH_CN = R"~({"chartPie": {"label": "饼图", "description": "静态或数据源提供数据的饼图或环形图",
  "panelTitle": "饼图设置", "properties": {"donut": "环形", "innerRadius": "内半径", "showLabels": "标签"}}})~";

} // namespace

plugins::TypeContent ChartPiePlugin::content()
{
    // The schema limits innerRadius to at most 0.95, in steps of 0.05, so an edited donut keeps
    // some ring.
    return plugins::chartTypeContent(
        {plugins::chartDataProperty(QStringLiteral("Running: 12, Idle: 5, Maintenance: 2, Fault: 1")),
         {"donut", "boolean", false, "style"},
         {"innerRadius", "number", 0.5, "style", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 0.95}, {"step", 0.05}}}}},
         {"showLabels", "boolean", true, "style"}},
        QStringLiteral("Equipment state"), EN_US, ZH_CN);
}

QStringList ChartPiePlugin::themeFollowingProperties() const
{
    return plugins::chartThemeFollowing();
}

void ChartPiePlugin::render(DrawContext &dc)
{
    chart::PieChart c;
    c.slices = plugins::slicesFrom(getStyleProp(QStringLiteral("data")));
    // The donut switch decides whether innerRadius counts: with donut off, a stored 0.7 still
    // gives 0, a full pie; with donut on and no radius stored, the ratio is 0.5.
    c.innerRatio = getStyleProp(QStringLiteral("donut"), false).toBool() ? styleNumber(QStringLiteral("innerRadius"), 0.5) : 0;
    c.labels = getStyleProp(QStringLiteral("showLabels"), true).toBool(true);
    c.legend = getStyleProp(QStringLiteral("legend"), true).toBool(true);
    c.title = styleString(QStringLiteral("title"), QString());
    c.theme = plugins::chartTheme(dc, *this);
    chart::RoundChartPainter::paintPie(dc.ctx().painter(), QRectF(QPointF(0, 0), dc.bounds().size()), c);
}

} // namespace velmora
