/*
 * Declares and draws a bar chart of one or more named series over categories. content() supplies
 * the defaults and messages, and render() turns the current property values into a CartesianChart
 * for the shared painter, keeping nothing between draws. The property names in the two methods
 * must stay the same, as they are matched as plain strings.
 */
#include "packages/plugins/chart/chart_bar/chart_bar_plugin.h"

#include "core/chart/cartesian_chart_painter.h"
#include "packages/plugins/common/chart_data.h"
#include "packages/plugins/common/chart_theme.h"

namespace velmora {
namespace {

const char *EN_US = R"~({"chartBar": {"label": "Bar chart", "description": "Bars from static or delivered data",
  "panelTitle": "Bar chart settings", "properties": {"horizontal": "Horizontal", "tooltip": "Tooltip"}}})~";
const char *ZH_CN = R"~({"chartBar": {"label": "柱状图", "description": "静态或数据源提供数据的柱状图",
  "panelTitle": "柱状图设置", "properties": {"horizontal": "水平", "tooltip": "提示框"}}})~";

} // namespace

plugins::TypeContent ChartBarPlugin::content()
{
    // The defaults belong together: two groups of five numbers, five weekday names and two series
    // names. Change one and the others need to follow.
    return plugins::chartTypeContent({plugins::chartDataProperty(QStringLiteral("120, 200, 150, 80, 70; 90, 140, 160, 60, 110")),
                                      {"categories", "text", "Mon, Tue, Wed, Thu, Fri", "data"},
                                      {"seriesNames", "text", "Line A, Line B", "data"},
                                      {"horizontal", "boolean", false, "style"},
                                      {"tooltip", "boolean", true, "style"}},
                                     QStringLiteral("Output"), EN_US, ZH_CN);
}

QStringList ChartBarPlugin::themeFollowingProperties() const
{
    return plugins::chartThemeFollowing();
}

void ChartBarPlugin::render(DrawContext &dc)
{
    chart::CartesianChart c;
    c.kind = chart::SeriesKind::Bar;
    c.xAxis = chart::AxisKind::Category;
    c.categories = plugins::textList(styleString(QStringLiteral("categories"), QString()));
    c.series = plugins::seriesFrom(getStyleProp(QStringLiteral("data")),
                                   plugins::textList(styleString(QStringLiteral("seriesNames"), QString())));
    // A stored value that is not a boolean reads as false here, but as true for the legend below,
    // because toBool answers its argument in that case.
    c.horizontal = getStyleProp(QStringLiteral("horizontal"), false).toBool();
    c.legend = getStyleProp(QStringLiteral("legend"), true).toBool(true);
    c.title = styleString(QStringLiteral("title"), QString());
    c.theme = plugins::chartTheme(dc, *this);
    chart::CartesianChartPainter::paint(dc.ctx().painter(), QRectF(QPointF(0, 0), dc.bounds().size()), c);
}

} // namespace velmora
