/*
 * Gives chart types their common look: the frame properties a user edits, their labels, and the
 * step that reads those properties back into a ChartTheme when painting. The defaults declared in
 * chartFrameProperties are repeated as fallbacks in chartTheme, so a change to one needs the same
 * change in the other. The text helpers at the end split comma-separated lists, for the palette
 * here and for chart data elsewhere.
 */
#include "packages/plugins/common/chart_theme.h"

#include "packages/plugins/common/value_text.h"

#include <cmath>

namespace velmora::plugins {

chart::ChartTheme chartTheme(DrawContext &dc, const BasePlugin &graphic)
{
    chart::ChartTheme theme;
    const auto color = [&](const char *key, const char *fallback) {
        return dc.ctx().resolveColor(graphic.styleString(QLatin1String(key), QLatin1String(fallback)));
    };
    theme.text = color("textColor", "@token:text");
    theme.grid = color("gridColor", "@token:border");
    theme.axis = color("axisColor", "@token:textSecondary");
    theme.background = color("backgroundColor", "#00000000");
    // The limits match the schema bounds of fontSize and also hold for stored values that never
    // passed through the panel: 100 is drawn as 48.
    theme.font = cssFont(std::clamp(graphic.styleNumber(QStringLiteral("fontSize"), 12), 6.0, 48.0));
    const QStringList palette = textList(graphic.styleString(QStringLiteral("colors"), QString()));
    // An empty or blank list leaves the palette that ChartTheme starts with. Otherwise the listed
    // colours replace it entirely. Entries are split at commas, so each colour must be written
    // without one, as in "#5470C6, #91CC75".
    if (!palette.isEmpty()) {
        theme.palette.clear();
        for (const QString &c : palette)
            theme.palette.push_back(dc.ctx().resolveColor(c));
    }
    return theme;
}

std::vector<PropertySpec> chartFrameProperties(const QString &title)
{
    return {
        {"title", "text", title, "frame"},
        {"legend", "boolean", true, "frame"},
        {"colors", "text", "", "frame", {}, QJsonObject{{"ui", QJsonObject{{"placeholder", "#5470C6, #91CC75"}}}}},
        {"fontSize", "number", 12, "frame", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 6}, {"max", 48}}}}},
        {"textColor", "color", "@token:text", "frame"},
        {"gridColor", "color", "@token:border", "frame"},
        {"axisColor", "color", "@token:textSecondary", "frame"},
        {"backgroundColor", "color", "#00000000", "frame"},
    };
}

QJsonObject chartFrameLabels(const QString &locale)
{
    // Parsed once, on the first call. The table also labels data, categories and seriesNames,
    // which are not frame properties, so that chart types declaring them need not repeat the text.
    static const QJsonObject en = localeTable(R"~({"properties": {"title": "Title", "legend": "Legend",
        "colors": "Series colours", "fontSize": "Font size", "textColor": "Text colour", "gridColor": "Grid colour",
        "axisColor": "Axis colour", "backgroundColor": "Background", "data": "Data", "categories": "Categories",
        "seriesNames": "Series names"},
        "groups": {"frame": "Frame", "data": "Data", "style": "Style"}})~");
    static const QJsonObject zh = localeTable(R"~({"properties": {"title": "标题", "legend": "图例",
        "colors": "系列颜色", "fontSize": "字号", "textColor": "文字颜色", "gridColor": "网格颜色",
        "axisColor": "坐标轴颜色", "backgroundColor": "背景颜色", "data": "数据", "categories": "类别",
        "seriesNames": "系列名称"},
        "groups": {"frame": "框架", "data": "数据", "style": "样式"}})~");
    return locale == QLatin1String("zh-CN") ? zh : en;
}

TypeContent chartTypeContent(std::vector<PropertySpec> own, const QString &title, const char *enUS, const char *zhCN)
{
    for (PropertySpec &frame : chartFrameProperties(title))
        own.push_back(std::move(frame));
    // The values are positional and must follow the field order of TypeContent; the false is
    // boundToTag, so no tag fields are added.
    return {std::move(own),
            enUS,
            zhCN,
            QStringLiteral("chart"),
            false,
            chartFrameLabels(QStringLiteral("en-US")),
            chartFrameLabels(QStringLiteral("zh-CN"))};
}

PropertySpec chartDataProperty(const QString &defaultText)
{
    // The ui entry overrides the field type derived from "text", giving a multi-line editor.
    return {"data", "text", defaultText, "data", {},
            QJsonObject{{"ui", QJsonObject{{"dataBindable", true}, {"type", "textarea"}}}}};
}

QStringList chartThemeFollowing()
{
    return {QStringLiteral("textColor"), QStringLiteral("gridColor"), QStringLiteral("axisColor")};
}

// Blank entries disappear but unreadable ones stay as NaN: "1,,x,3" gives 1, NaN, 3.
std::vector<double> numberList(const QString &text)
{
    std::vector<double> out;
    for (const QString &part : textList(text)) {
        bool ok = false;
        const double v = part.toDouble(&ok);
        out.push_back(ok ? v : NAN);
    }
    return out;
}

QStringList textList(const QString &text)
{
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

} // namespace velmora::plugins
