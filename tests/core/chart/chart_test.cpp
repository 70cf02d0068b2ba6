/*
 * Tests the chart code from the data up to the pixels. Decimation must shrink long series without
 * losing spikes or gaps, and the scales must choose round ticks and labels. The painters draw into
 * a small white image whose changed pixels are counted, so those tests show that something
 * sensible was drawn, not how it looks. Broken input such as NaN, empty series, flat ranges and
 * tiny boxes runs through all of it, since live data may contain it.
 */
#include "core/chart/cartesian_chart_painter.h"
#include "core/chart/chart_scale.h"
#include "core/chart/decimation.h"
#include "core/chart/round_chart_painter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

namespace velmora::chart {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Evenly spaced x with a slow sine between -1 and 1, so that a planted spike stands far outside
// its neighbours.
struct Ramp
{
    std::vector<double> x, y;
    explicit Ramp(size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            x.push_back(double(i));
            y.push_back(std::sin(double(i) / 50.0));
        }
    }
};

bool hasPoint(const std::vector<QPointF> &points, double x, double y)
{
    // Exact comparison is intended: decimation must pick original samples, not averages or
    // interpolated points.
    return std::any_of(points.begin(), points.end(), [&](const QPointF &p) { return p.x() == x && p.y() == y; });
}

TEST(Decimation, KeepsEverySpikeAndAtMostFourPointsPerColumn)
{
    const struct
    {
        const char *name;
        size_t at;
        double value;
    } cases[] = {
        {"spike up mid-column", 500'123, 1e6},
        {"spike down mid-column", 700'001, -1e6},
        {"spike on the first sample", 0, 42},
        {"spike on the last sample", 999'999, -42},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A million samples on 1600 columns is 625 per column, so a spike survives only if each
        // column's extremes are kept.
        Ramp data(1'000'000);
        data.y[c.at] = c.value;
        const std::vector<QPointF> out = decimateMinMax(data.x, data.y, 0, 999'999, 1600);
        // Four points for each column, plus a small allowance for the neighbours outside the
        // window.
        EXPECT_LE(out.size(), 1600u * 4 + 8);
        EXPECT_TRUE(hasPoint(out, double(c.at), c.value));
        // Equal x values may follow each other, but x must not step back, or the line would double
        // back on itself.
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end(),
                                   [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
    }
}

TEST(Decimation, WindowKeepsOneNeighbourOnEachSideAndShortSeriesStayWhole)
{
    Ramp data(100);
    const auto window = decimateMinMax(data.x, data.y, 10, 20, 400);
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(window.front().x(), 9);
    EXPECT_EQ(window.back().x(), 21);
    // Samples 10 to 20 are 11 points, and the neighbours 9 and 21 make 13. The neighbours let the
    // line run on to the edges of the window.
    EXPECT_EQ(window.size(), 13u); // under four per column: every point as it is
}

TEST(Decimation, NaNMakesGapsAndEmptyInputGivesNothing)
{
    EXPECT_TRUE(decimateMinMax({}, {}, 0, 1, 100).empty());
    const std::vector<double> allNaN(10'000, NaN);
    std::vector<double> xs(10'000);
    for (size_t i = 0; i < xs.size(); ++i)
        xs[i] = double(i);
    // Ten columns force decimation, while 10'000 let the series through whole; both paths must
    // treat NaN alike.
    for (const int columns : {10, 10'000}) {
        SCOPED_TRACE(columns);
        const auto out = decimateMinMax(xs, allNaN, 0, 9'999, columns);
        EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](const QPointF &p) { return std::isfinite(p.y()); }));
    }
    // A run of NaN between values leaves one gap mark between them, decimated or not.
    std::vector<double> ys(10'000, 1.0);
    std::fill(ys.begin() + 4'000, ys.begin() + 6'000, NaN);
    for (const int columns : {100, 10'000}) {
        SCOPED_TRACE(columns);
        const auto out = decimateMinMax(xs, ys, 0, 9'999, columns);
        const auto gaps = std::count_if(out.begin(), out.end(), [](const QPointF &p) { return std::isnan(p.y()); });
        // The 2000 NaN samples shrink to a single mark, which is enough to break the line.
        EXPECT_EQ(gaps, 1);
    }
}

TEST(ChartScale, ValueTicksAreRoundAndCoverTheRange)
{
    // The outer ticks enclose the data: -35 to 12 with step 20 gives -40, -20, 0 and 20. The
    // requested count is only a guide, so up to two ticks more are accepted.
    const struct
    {
        double min, max;
        int count;
        double step, first, last;
    } cases[] = {
        {0, 97, 6, 20, 0, 100},
        {0.12, 0.93, 6, 0.2, 0, 1},
        {-35, 12, 5, 20, -40, 20},
        {5, 5, 6, 0.2, 4.4, 5.6},    // a flat series still gets an axis
        {NaN, 3, 6, 0.2, 0, 1},      // no usable data: a unit range
        {1e6, 1e6 + 7, 8, 1, 1e6, 1e6 + 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        const Ticks t = niceTicks(c.min, c.max, c.count);
        EXPECT_NEAR(t.step, c.step, 1e-9);
        ASSERT_FALSE(t.values.empty());
        EXPECT_NEAR(t.values.front(), c.first, 1e-6);
        EXPECT_NEAR(t.values.back(), c.last, 1e-6);
        EXPECT_LE(int(t.values.size()), c.count + 2);
    }
    EXPECT_EQ(valueTickLabel(0.2, 0.2), QStringLiteral("0.2"));
    EXPECT_EQ(valueTickLabel(40, 20), QStringLiteral("40"));
}

TEST(ChartScale, TimeTicksLandOnRoundLocalTimes)
{
    // Built from local time, because the labels are local too. The odd 08:03:17 makes sure that
    // the first tick has to be rounded up: to 08:03:20 with a 10 second step, to 08:10 with 10
    // minutes, to 12:00 with 6 hours.
    const qint64 start = QDateTime(QDate(2026, 3, 2), QTime(8, 3, 17)).toMSecsSinceEpoch();
    const struct
    {
        const char *name;
        qint64 span;
        double step;
        // Null where only the step and the range are checked.
        const char *firstLabel;
    } cases[] = {
        {"one minute", 60'000, 10'000, "08:03:20"},
        {"one hour", 3'600'000, 600'000, "08:10"},
        {"one day", 86'400'000, 6 * 3'600'000.0, "12:00"},
        {"a month", 30 * 86'400'000LL, 7 * 86'400'000.0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Ticks t = timeTicks(double(start), double(start + c.span), 6);
        EXPECT_EQ(t.step, c.step);
        ASSERT_FALSE(t.values.empty());
        EXPECT_LE(t.values.size(), 7u);
        // Unlike value ticks, time ticks do not widen the range to the left.
        EXPECT_GE(t.values.front(), double(start));
        if (c.firstLabel) {
            EXPECT_EQ(timeTickLabel(t.values.front(), t.step), QLatin1String(c.firstLabel));
        }
    }
    // An empty span gives no ticks, whereas niceTicks widens a flat range.
    EXPECT_TRUE(timeTicks(5, 5, 6).values.empty());
}

// Counts pixels that differ from the blank background.
int paintedPixels(const std::function<void(QPainter &, const QRectF &)> &paint, QSize size = {320, 200})
{
    QImage img(size, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so it must be filled before pixels can be compared with
    // white.
    img.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&img);
        paint(p, QRectF(QPointF(0, 0), size));
    }
    int changed = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            changed += img.pixel(x, y) != qRgb(255, 255, 255);
    return changed;
}

TEST(ChartPainters, PaintTheirDataAndSurviveEmptyNaNAndTinyBoxes)
{
    Ramp ramp(500);
    std::vector<double> nanY(500, NaN);
    const struct
    {
        const char *name;
        SeriesKind kind;
        AxisKind axis;
        std::vector<double> y;
    } cases[] = {
        {"line", SeriesKind::Line, AxisKind::Value, ramp.y},
        {"area", SeriesKind::Area, AxisKind::Time, ramp.y},
        {"scatter", SeriesKind::Scatter, AxisKind::Value, ramp.y},
        {"bar", SeriesKind::Bar, AxisKind::Category, {3, -1, 4, NaN, 5}},
        {"line of NaN", SeriesKind::Line, AxisKind::Value, nanY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CartesianChart chart;
        chart.kind = c.kind;
        chart.xAxis = c.axis;
        // The x values are cut to the length of y, as the bar case has only five values.
        chart.series.push_back({QStringLiteral("s"), std::vector<double>(ramp.x.begin(), ramp.x.begin() + long(c.y.size())), c.y});
        // Holds for the NaN series as well, so the frame around the data must be drawn even when
        // there is no line to show.
        EXPECT_GT(paintedPixels([&](QPainter &p, const QRectF &r) { CartesianChartPainter::paint(p, r, chart); }), 500);
        // A 3 x 3 box has no room for a chart, and nothing at all may be painted.
        EXPECT_EQ(paintedPixels([&](QPainter &p, const QRectF &r) { CartesianChartPainter::paint(p, r, chart); },
                                {3, 3}),
                  0);
        chart.series.clear();
        // The count is ignored here; the call only has to come through without a series.
        paintedPixels([&](QPainter &p, const QRectF &r) { CartesianChartPainter::paint(p, r, chart); });
    }
    PieChart pie;
    EXPECT_GT(paintedPixels([&](QPainter &p, const QRectF &r) { RoundChartPainter::paintPie(p, r, pie); }), 0);
    // NaN and negative slices must not keep the valid ones from being drawn.
    pie.slices = {{"a", 3}, {"b", NaN}, {"c", -2}, {"d", 1}};
    pie.innerRatio = 0.5;
    EXPECT_GT(paintedPixels([&](QPainter &p, const QRectF &r) { RoundChartPainter::paintPie(p, r, pie); }), 2000);
    GaugeChart gauge;
    // NaN and values far off the scale must still give a visible gauge.
    for (const double v : {NaN, -1e9, 50.0, 1e9}) {
        gauge.value = v;
        EXPECT_GT(paintedPixels([&](QPainter &p, const QRectF &r) { RoundChartPainter::paintGauge(p, r, gauge); }),
                  500);
    }
}

TEST(ChartModel, GaugeColourFollowsItsThresholds)
{
    GaugeChart g;
    g.warning = 60;
    g.danger = 80;
    EXPECT_EQ(g.colorFor(10), g.normalColor);
    // The threshold itself already belongs to the higher level: exactly 60 is a warning.
    EXPECT_EQ(g.colorFor(60), g.warningColor);
    EXPECT_EQ(g.colorFor(95), g.dangerColor);
}

} // namespace
} // namespace velmora::chart
