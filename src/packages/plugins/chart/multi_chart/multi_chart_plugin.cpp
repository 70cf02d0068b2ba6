/*
 * Draws one of three charts from the same stored data, chosen by the chartType property. render()
 * first reads what the branches share, such as the title, data and theme, then the chosen branch
 * parses the data in its own way and calls its painter. The pie and bar branches may change the
 * local theme's palette, and must do so before copying the theme into the chart. No state is kept
 * between draws.
 */
#include "packages/plugins/chart/multi_chart/multi_chart_plugin.h"

#include "core/chart/cartesian_chart_painter.h"
#include "core/chart/heat_map_painter.h"
#include "core/chart/round_chart_painter.h"
#include "packages/plugins/common/chart_data.h"
#include "packages/plugins/common/chart_theme.h"

#include <QPainter>

namespace velmora {
namespace {

// The keys under options match the chartType values, and those under groups match the group names
// used in content(), so renaming one side means renaming the other in both languages.
const char *EN_US = R"~({"multiChart": {"label": "Multi chart", "description": "Bars, a pie or a heat map",
  "panelTitle": "Multi chart settings",
  "properties": {"chartType": "Chart type", "barColor": "Bar colour", "barGap": "Bar gap", "pieColors": "Pie colours",
    "innerRadius": "Inner radius", "showLabels": "Labels", "heatLowColor": "Low colour", "heatHighColor": "High colour",
    "rows": "Rows", "columns": "Columns"},
  "options": {"bar": "Bars", "pie": "Pie", "heatmap": "Heat map"},
  "groups": {"bar": "Bars", "pie": "Pie", "heatmap": "Heat map"}}})~";
const char *ZH_CN = R"~({"multiChart": {"label": "多功能图表", "description": "柱状图、饼图或热力图",
  "panelTitle": "多功能图表设置",
  "properties": {"chartType": "图表类型", "barColor": "柱颜色", "barGap": "柱间距", "pieColors": "饼图颜色",
    "innerRadius": "内半径", "showLabels": "标签", "heatLowColor": "低值颜色", "heatHighColor": "高值颜色",
    "rows": "行数", "columns": "列数"},
  "options": {"bar": "柱状图", "pie": "饼图", "heatmap": "热力图"},
  "groups": {"bar": "柱状图", "pie": "饼图", "heatmap": "热力图"}}})~";

} // namespace

plugins::TypeContent MultiChartPlugin::content()
{
    // Shared by barGap and innerRadius. The top of 0.9 leaves at least a tenth for the bar or the
    // ring.
    const QJsonObject ratio{{"valueSchema", QJsonObject{{"min", 0}, {"max", 0.9}, {"step", 0.05}}}};
    // The sample holds twelve numbers so that it also fills the default heat map of 3 rows by 4
    // columns.
    return plugins::chartTypeContent({{"chartType", "enum", "bar", "data", {"bar", "pie", "heatmap"}},
                                      plugins::chartDataProperty(QStringLiteral("5, 12, 9, 14, 7, 11, 3, 8, 13, 6, 10, 4")),
                                      {"categories", "text", "", "data"},
                                      {"barColor", "color", "@token:primary", "bar"},
                                      {"barGap", "number", 0.3, "bar", {}, ratio},
                                      {"pieColors", "text", "", "pie"},
                                      {"innerRadius", "number", 0, "pie", {}, ratio},
                                      {"showLabels", "boolean", true, "pie"},
                                      {"heatLowColor", "color", "#E6F7FFFF", "heatmap"},
                                      {"heatHighColor", "color", "#F5222DFF", "heatmap"},
                                      {"rows", "number", 3, "heatmap", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 1}, {"max", 200}}}}},
                                      {"columns", "number", 4, "heatmap", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 1}, {"max", 200}}}}}},
                                     QString(), EN_US, ZH_CN);
}

QStringList MultiChartPlugin::themeFollowingProperties() const
{
    // barColor is added because its default is a theme token. The heat map colours default to
    // fixed values, so they are not listed.
    return plugins::chartThemeFollowing() << QStringLiteral("barColor");
}

void MultiChartPlugin::render(DrawContext &dc)
{
    QPainter &painter = dc.ctx().painter();
    const QRectF box(QPointF(0, 0), dc.bounds().size());
    const QString type = styleString(QStringLiteral("chartType"), QStringLiteral("bar"));
    // A local copy that a branch may alter for this draw.
    chart::ChartTheme theme = plugins::chartTheme(dc, *this);
    const QString title = styleString(QStringLiteral("title"), QString());
    const QJsonValue data = getStyleProp(QStringLiteral("data"));
    const QStringList categories = plugins::textList(styleString(QStringLiteral("categories"), QString()));
    if (type == QLatin1String("pie")) {
        chart::PieChart c;
        c.slices = plugins::slicesFrom(data);
        // Names slices by position, but a label that came with the data wins. The loop stops at
        // the shorter list: with three unlabelled slices and two categories, the third slice stays
        // without a label.
        for (size_t i = 0; i < c.slices.size() && qsizetype(i) < categories.size(); ++i)
            if (c.slices[i].label.isEmpty())
                c.slices[i].label = categories[qsizetype(i)];
        const QStringList colors = plugins::textList(styleString(QStringLiteral("pieColors"), QString()));
        // An empty list keeps the theme's palette. Otherwise the listed colours replace it
        // entirely, in their order, so the old entries are cleared first.
        if (!colors.isEmpty()) {
            theme.palette.clear();
            for (const QString &color : colors)
                theme.palette.push_back(dc.ctx().resolveColor(color));
        }
        // There is no donut switch here: the default of 0 gives a full pie, and a larger ratio
        // opens the hole.
        c.innerRatio = styleNumber(QStringLiteral("innerRadius"), 0);
        c.labels = getStyleProp(QStringLiteral("showLabels"), true).toBool(true);
        c.legend = getStyleProp(QStringLiteral("legend"), true).toBool(true);
        c.title = title;
        c.theme = theme;
        chart::RoundChartPainter::paintPie(painter, box, c);
    } else if (type == QLatin1String("heatmap")) {
        chart::HeatMapChart c;
        // The heat map needs one flat run of numbers, so the y values of the series are joined in
        // series order and their x values are left out. Two series of six values give the same
        // twelve cells as one series of twelve.
        const auto series = plugins::seriesFrom(data);
        for (const chart::Series &s : series)
            c.values.insert(c.values.end(), s.y.begin(), s.y.end());
        // The conversion to int cuts off a fraction, so 3.9 rows become 3.
        c.rows = int(styleNumber(QStringLiteral("rows"), 3));
        c.columns = int(styleNumber(QStringLiteral("columns"), 4));
        c.low = dc.ctx().resolveColor(styleString(QStringLiteral("heatLowColor"), QStringLiteral("#E6F7FFFF")));
        c.high = dc.ctx().resolveColor(styleString(QStringLiteral("heatHighColor"), QStringLiteral("#F5222DFF")));
        c.title = title;
        c.theme = theme;
        // Bars are the fallback as well as the default, so an unknown chartType lands in the next
        // branch.
        chart::HeatMapPainter::paint(painter, box, c);
    } else {
        chart::CartesianChart c;
        c.kind = chart::SeriesKind::Bar;
        c.xAxis = chart::AxisKind::Category;
        c.categories = categories;
        c.series = plugins::seriesFrom(data);
        // The gap is turned into a bar width: 0.3 gives 0.7. The clamp keeps the width between 0.1
        // and 1 even for a stored value outside the schema, so a gap of 2 counts as 0.9 and bars
        // never vanish.
        c.barWidthRatio = 1 - std::clamp(styleNumber(QStringLiteral("barGap"), 0.3), 0.0, 0.9);
        // The palette becomes this single colour, replacing the theme's series colours.
        theme.palette = {dc.ctx().resolveColor(styleString(QStringLiteral("barColor"), QStringLiteral("@token:primary")))};
        c.legend = false;
        c.title = title;
        c.theme = theme;
        chart::CartesianChartPainter::paint(painter, box, c);
    }
}

} // namespace velmora
