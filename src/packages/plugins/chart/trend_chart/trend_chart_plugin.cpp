/*
 * Draws a trend of several pens, either from live values gathered over time or from stored sample
 * data. Each render() first calls recordLiveValue(), which adds at most one sample per pen and
 * then trims old ones. Once a pen has been recorded, the live history replaces the stored data in
 * the drawing. The history lives in m_pens, where x holds times in milliseconds in rising order
 * and y runs parallel to it.
 */
#include "packages/plugins/chart/trend_chart/trend_chart_plugin.h"

#include "core/chart/cartesian_chart_painter.h"
#include "core/graphics/graphic_clock.h"
#include "packages/plugins/common/chart_data.h"
#include "packages/plugins/common/chart_theme.h"
#include "packages/plugins/common/tag_display.h"

#include <QJsonArray>

#include <cmath>

namespace velmora {
namespace {

const char *EN_US = R"~({"trendChart": {"label": "Trend chart", "description": "Real-time or historical multi-pen trend",
  "panelTitle": "Trend chart settings",
  "properties": {"value": "Live value", "penNames": "Pen names", "lineColors": "Line colours", "lineWidth": "Line width",
    "showPoints": "Show points", "pointRadius": "Point radius", "maxPens": "Most pens", "timeWindow": "Time window (s)",
    "yAxisLabel": "Value axis label"},
  "groups": {"pens": "Pens"}}})~";
const char *ZH_CN = R"~({"trendChart": {"label": "趋势图", "description": "实时或历史多笔趋势",
  "panelTitle": "趋势图设置",
  "properties": {"value": "实时值", "penNames": "笔名称", "lineColors": "线条颜色", "lineWidth": "线宽",
    "showPoints": "显示数据点", "pointRadius": "数据点半径", "maxPens": "最多笔数", "timeWindow": "时间窗口（秒）",
    "yAxisLabel": "数值轴名称"},
  "groups": {"pens": "笔"}}})~";

} // namespace

plugins::TypeContent TrendChartPlugin::content()
{
    return plugins::chartTypeContent(
        {plugins::valueProperty(),
         plugins::chartDataProperty(QStringLiteral("[12, 14, 13, 17, 16, 19, 18, 22, 21, 20, 24, 23]")),
         {"penNames", "text", "", "pens"},
         {"lineColors", "text", "", "pens"},
         {"lineWidth", "number", 2, "pens", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0.5}, {"max", 10}}}}},
         {"showPoints", "boolean", false, "pens"},
         {"pointRadius", "number", 3, "pens"},
         {"maxPens", "number", 8, "pens", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 1}, {"max", 16}}}}},
         {"timeWindow", "number", 300, "data", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 5}, {"max", 604800}}}}},
         {"yAxisLabel", "text", "", "frame"}},
        QString(), EN_US, ZH_CN);
}

QStringList TrendChartPlugin::themeFollowingProperties() const
{
    return plugins::chartThemeFollowing();
}

// Runs at draw time and uses the overlay's revision to tell new data from a mere repaint. An
// unchanged reading under a new revision is still recorded, so a steady value draws on as a flat
// line.
void TrendChartPlugin::recordLiveValue()
{
    const RuntimeOverlay &overlay = runtimeOverlay();
    if (overlay.revision() == m_recordedRevision)
        return;
    // Marked before the reading is checked, so a revision without usable values is not examined
    // again at the next repaint.
    m_recordedRevision = overlay.revision();
    const plugins::TagReading reading = plugins::readTag(*this);
    std::vector<double> values;
    if (reading.value.isArray()) {
        // An entry that is not a number becomes NAN instead of being skipped, because the position
        // in the array selects the pen.
        for (const QJsonValue &v : reading.value.toArray())
            values.push_back(v.isDouble() ? v.toDouble() : NAN);
    } else if (reading.hasNumber()) {
        values.push_back(reading.number);
    }
    if (values.empty())
        return;
    // Values past the limit are ignored: ten values with maxPens at 8 feed eight pens.
    const size_t pens = std::min(values.size(), size_t(std::clamp(styleNumber(QStringLiteral("maxPens"), 8), 1.0, 16.0)));
    // The list only grows here. When a later reading has fewer values, the other pens keep their
    // history and just get no new sample.
    if (m_pens.size() < pens)
        m_pens.resize(pens);
    const double now = double(graphic_clock::nowMs());
    for (size_t i = 0; i < pens; ++i) {
        chart::Series &pen = m_pens[i];
        if (!pen.x.empty() && now < pen.x.back())
            continue; // a clock that stepped back must not unsort the pen
        pen.x.push_back(now);
        pen.y.push_back(values[i]);
    }
    trim(now);
}

// Drops samples that have left the time window. The binary search relies on x being sorted. With
// samples at 0, 100, 200 and 500 s, now at 500 s and a window of 300 s, the cutoff is 200 s at
// index 2, so one sample is dropped and 100 s stays as the lead-in. Dropped samples are gone, so
// widening the window later does not bring them back.
void TrendChartPlugin::trim(double now)
{
    const double window = std::clamp(styleNumber(QStringLiteral("timeWindow"), 300), 5.0, 604800.0) * 1000;
    for (chart::Series &pen : m_pens) {
        const auto keep = std::lower_bound(pen.x.begin(), pen.x.end(), now - window);
        size_t drop = size_t(keep - pen.x.begin());
        // Keep one sample before the window so the line runs in from the edge.
        drop = drop > 0 ? drop - 1 : 0;
        // The cap on samples overrides the window: the larger of the two counts is dropped, always
        // from the oldest end.
        drop = std::max(drop, pen.x.size() > MAX_SAMPLES ? pen.x.size() - MAX_SAMPLES : 0);
        // Both arrays lose the same number of entries, or times and values would no longer pair
        // up.
        pen.x.erase(pen.x.begin(), pen.x.begin() + long(drop));
        pen.y.erase(pen.y.begin(), pen.y.begin() + long(drop));
    }
}

void TrendChartPlugin::render(DrawContext &dc)
{
    recordLiveValue();
    chart::CartesianChart c;
    c.xAxis = chart::AxisKind::Time;
    const QStringList names = plugins::textList(styleString(QStringLiteral("penNames"), QString()));
    if (!m_pens.empty()) {
        // A copy, so naming the series below leaves the recorded pens untouched.
        c.series = m_pens;
        const double now = double(graphic_clock::nowMs());
        // The right edge is the current time, not the last sample, so the view moves on even when
        // no value arrives. The window uses the same limits as trim(), and the two must agree for
        // the history to fill the axis.
        c.xMax = now;
        c.xMin = now - std::clamp(styleNumber(QStringLiteral("timeWindow"), 300), 5.0, 604800.0) * 1000;
    } else {
        chart::Series stored = plugins::samplesFrom(getStyleProp(QStringLiteral("data")));
        // Times below 1e11 ms are not dates: shown as seconds from the first sample.
        if (!stored.x.empty() && stored.x.back() < 1e11) {
            c.xAxis = chart::AxisKind::Value;
            for (double &x : stored.x)
                x /= 1000;
        }
        c.series.push_back(std::move(stored));
    }
    // Names go by position and overwrite any the data brought; a pen beyond the list gets an empty
    // name.
    for (size_t i = 0; i < c.series.size(); ++i)
        c.series[i].name = qsizetype(i) < names.size() ? names[qsizetype(i)] : QString();
    c.theme = plugins::chartTheme(dc, *this);
    const QStringList colors = plugins::textList(styleString(QStringLiteral("lineColors"), QString()));
    // Listed colours replace the whole theme palette; an empty list leaves it in use.
    if (!colors.isEmpty()) {
        c.theme.palette.clear();
        for (const QString &color : colors)
            c.theme.palette.push_back(dc.ctx().resolveColor(color));
    }
    c.lineWidth = std::clamp(styleNumber(QStringLiteral("lineWidth"), 2), 0.5, 10.0);
    c.showPoints = getStyleProp(QStringLiteral("showPoints"), false).toBool();
    c.pointRadius = std::clamp(styleNumber(QStringLiteral("pointRadius"), 3), 0.5, 20.0);
    c.yLabel = styleString(QStringLiteral("yAxisLabel"), QString());
    c.title = styleString(QStringLiteral("title"), QString());
    c.legend = getStyleProp(QStringLiteral("legend"), true).toBool(true);
    chart::CartesianChartPainter::paint(dc.ctx().painter(), QRectF(QPointF(0, 0), dc.bounds().size()), c);
}

} // namespace velmora
