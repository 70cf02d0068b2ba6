#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora::chart {

// Colours and font every chart is painted with; callers resolve theme tokens first.
struct ChartTheme
{
    QColor background = Qt::transparent;
    QColor text = QColor(0x33, 0x33, 0x33);
    QColor grid = QColor(0, 0, 0, 30);
    QColor axis = QColor(0x99, 0x99, 0x99);
    QFont font = QFont(QStringLiteral("Arial"), 9);
    std::vector<QColor> palette = {QColor("#5470C6"), QColor("#91CC75"), QColor("#FAC858"), QColor("#EE6666"),
                                   QColor("#73C0DE"), QColor("#3BA272"), QColor("#FC8452"), QColor("#9A60B4")};
    QColor seriesColor(size_t index) const { return palette.empty() ? text : palette[index % palette.size()]; }
};

// One named series. `x` ascends (time in milliseconds on a time axis, the
// category index on a category axis); NaN values in `y` are gaps.
struct Series
{
    QString name;
    std::vector<double> x;
    std::vector<double> y;
    std::optional<QColor> color = {}; // else the palette's colour
};

enum class SeriesKind { Line, Area, Bar, Scatter };
enum class AxisKind { Value, Time, Category };

struct CartesianChart
{
    SeriesKind kind = SeriesKind::Line;
    AxisKind xAxis = AxisKind::Value;
    std::vector<Series> series;
    QStringList categories; // labels of a category axis
    QString title;
    QString yLabel;
    bool legend = true;
    bool horizontal = false; // bars grow to the right
    double barWidthRatio = 0.7; // of each category's band
    double lineWidth = 2;
    bool showPoints = false;
    double pointRadius = 3;
    std::optional<double> yMin; // else from the data
    std::optional<double> yMax;
    std::optional<double> xMin; // the visible window, else the data's
    std::optional<double> xMax;
    ChartTheme theme;
};

struct PieSlice
{
    QString label;
    double value = 0;
    std::optional<QColor> color = {};
};

struct PieChart
{
    std::vector<PieSlice> slices;
    QString title;
    double innerRatio = 0; // above 0: a donut
    bool labels = true;
    bool legend = true;
    ChartTheme theme;
};

// A dial: angles in degrees, counter-clockwise from three o'clock (225 to -45
// sweeps clockwise through the top).
struct GaugeChart
{
    double value = 0;
    double min = 0;
    double max = 100;
    double startAngle = 225;
    double endAngle = -45;
    int ticks = 10;
    std::optional<double> warning;
    std::optional<double> danger;
    QColor normalColor = QColor("#52C41A");
    QColor warningColor = QColor("#FAAD14");
    QColor dangerColor = QColor("#F5222D");
    QColor trackColor = QColor(0, 0, 0, 25);
    QString unit;
    int decimals = 1;
    QString title;
    ChartTheme theme;
    // The band colour the value falls in.
    QColor colorFor(double v) const
    {
        if (danger && v >= *danger)
            return dangerColor;
        if (warning && v >= *warning)
            return warningColor;
        return normalColor;
    }
};

} // namespace velmora::chart
