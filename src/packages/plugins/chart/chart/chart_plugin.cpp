/*
 * Declares and draws a chart with a line, area or scatter series. content() lists the editable
 * properties with their defaults and messages, and render() reads the same property names back on
 * each draw, fills a fresh CartesianChart and hands it to the shared painter. No chart state is
 * kept between draws.
 */
#include "packages/plugins/chart/chart/chart_plugin.h"

#include "core/chart/cartesian_chart_painter.h"
#include "packages/plugins/common/chart_data.h"
#include "packages/plugins/common/chart_theme.h"

namespace velmora {
namespace {

const char *EN_US = R"~({"chart": {"label": "Chart", "description": "A chart frame with one series", "panelTitle": "Chart settings",
  "properties": {"kind": "Kind"}, "options": {"line": "Line", "area": "Area", "scatter": "Scatter"}}})~";
const char *ZH_CN = R"~({"chart": {"label": "图表", "description": "带一个系列的图表框架", "panelTitle": "图表设置",
  "properties": {"kind": "类型"}, "options": {"line": "折线", "area": "面积", "scatter": "散点"}}})~";

} // namespace

plugins::TypeContent ChartPlugin::content()
{
    return plugins::chartTypeContent(
        {plugins::chartDataProperty(QStringLiteral("12, 19, 8, 15, 22, 17, 25")),
         {"categories", "text", "", "data"},
         {"kind", "enum", "line", "data", {"line", "area", "scatter"}}},
        QStringLiteral("Chart"), EN_US, ZH_CN);
}

QStringList ChartPlugin::themeFollowingProperties() const
{
    return plugins::chartThemeFollowing();
}

void ChartPlugin::render(DrawContext &dc)
{
    chart::CartesianChart c;
    // A kind that is neither area nor scatter is drawn as a line, so an unknown stored value still
    // gives a chart.
    const QString kind = styleString(QStringLiteral("kind"), QStringLiteral("line"));
    c.kind = kind == QLatin1String("area")      ? chart::SeriesKind::Area
             : kind == QLatin1String("scatter") ? chart::SeriesKind::Scatter
                                                : chart::SeriesKind::Line;
    c.categories = plugins::textList(styleString(QStringLiteral("categories"), QString()));
    // Without category names the x axis is numeric; one name is enough to switch it to categories.
    c.xAxis = c.categories.isEmpty() ? chart::AxisKind::Value : chart::AxisKind::Category;
    c.series = plugins::seriesFrom(getStyleProp(QStringLiteral("data")));
    c.title = styleString(QStringLiteral("title"), QString());
    c.legend = false;
    c.showPoints = true;
    c.theme = plugins::chartTheme(dc, *this);
    // Only the size of the bounds is used: the chart is laid out from the painter's current
    // origin.
    chart::CartesianChartPainter::paint(dc.ctx().painter(), QRectF(QPointF(0, 0), dc.bounds().size()), c);
}

} // namespace velmora
