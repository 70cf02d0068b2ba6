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
    theme.font = cssFont(std::clamp(graphic.styleNumber(QStringLiteral("fontSize"), 12), 6.0, 48.0));
    const QStringList palette = textList(graphic.styleString(QStringLiteral("colors"), QString()));
    if (!palette.isEmpty()) {
        theme.palette.clear();
        for (const QString &c : palette)
            theme.palette.push_back(dc.ctx().resolveColor(c));
    }
    return theme;
}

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
