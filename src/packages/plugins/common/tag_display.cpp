/*
 * Reads the value a tag display shows and turns it into a number, a text, a share of its range and
 * a look for its data quality. readTag gathers value, number and text in one TagReading, which
 * fraction then maps to 0..1 for level displays. QualityLook works by scope: it dims what is
 * painted while it lives and draws a border when it is destroyed.
 */
#include "packages/plugins/common/tag_display.h"

#include "core/base/js_number.h"
#include "core/draw/theme_color_resolver.h"
#include "core/graphics/runtime_overlay.h"

#include <cmath>

namespace velmora::plugins {

bool TagReading::hasNumber() const
{
    return std::isfinite(number);
}

int decimalPlaces(const BasePlugin &graphic, int fallback)
{
    const double stored = graphic.styleNumber(QStringLiteral("decimalPlaces"), fallback);
    // The fraction is cut and the result kept within 0 to 6, so 2.9 gives 2 and 9 gives 6. A
    // stored value that is not finite gives the fallback.
    return std::isfinite(stored) ? std::clamp(int(stored), 0, 6) : fallback;
}

QString formatTagValue(const QJsonValue &value, int decimals)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? js::toFixed(value.toDouble(), decimals) : QStringLiteral("--");
    // Null, arrays and objects become empty text here and so show as "--".
    const QString text = value.isString() ? value.toString() : QString();
    if (text.trimmed().isEmpty())
        return QStringLiteral("--");
    bool numeric = false;
    const double number = text.trimmed().toDouble(&numeric);
    // Text holding a number is formatted like one, so "7" with 2 decimals shows as "7.00". Other
    // text is returned as it came, outer spaces included.
    return numeric && std::isfinite(number) ? js::toFixed(number, decimals) : text;
}

TagReading readTag(const BasePlugin &graphic, int fallbackDecimals)
{
    TagReading r;
    const QJsonValue text = graphic.getStyleProp(QStringLiteral("text"));
    // A "text" of 0 or false still counts as present. Just null, missing, object or empty-string
    // values fall back to "value".
    const bool hasText =
        text.isDouble() || text.isBool() || text.isArray() || (text.isString() && !text.toString().isEmpty());
    r.value = hasText ? text : graphic.getStyleProp(QStringLiteral("value"));
    r.number = NAN;
    if (r.value.isDouble())
        r.number = r.value.toDouble();
    else if (r.value.isBool())
        r.number = r.value.toBool() ? 1 : 0;
    else if (r.value.isString()) {
        bool ok = false;
        const double n = r.value.toString().trimmed().toDouble(&ok);
        if (ok)
            r.number = n;
    }
    r.text = formatTagValue(r.value, decimalPlaces(graphic, fallbackDecimals));
    return r;
}

PropertySpec valueProperty(const char *kind, QJsonValue defaultValue)
{
    return {"value", kind, std::move(defaultValue), "data", {}, QJsonObject{{"ui", QJsonObject{{"dataBindable", true}}}}};
}

PropertySpec decimalsProperty(int defaultValue)
{
    return {"decimalPlaces", "number", defaultValue, "data", {},
            QJsonObject{{"valueSchema", QJsonObject{{"min", 0}, {"max", 6}}}}};
}

std::vector<PropertySpec> levelProperties(const char *unit, int decimals)
{
    return {valueProperty("number", 0),
            {"unit", "text", QLatin1String(unit), "data"},
            decimalsProperty(decimals),
            {"minValue", "number", 0, "range"},
            {"maxValue", "number", 100, "range"}};
}

double fraction(const TagReading &reading, double min, double max)
{
    // Written as !(max > min) so that a NaN limit is caught too, along with an empty or reversed
    // range. Otherwise 75 in 50..150 gives 0.25, and numbers outside the range stop at 0 or 1.
    if (!reading.hasNumber() || !(max > min))
        return 0;
    return std::clamp((reading.number - min) / (max - min), 0.0, 1.0);
}

QString colorProp(DrawContext &dc, const BasePlugin &graphic, const QString &key, const QString &fallback)
{
    return ThemeColorResolver::resolve(graphic.styleString(key, fallback), dc.ctx().tokenSource());
}

QualityLook::QualityLook(DrawContext &dc, const BasePlugin &graphic) : m_dc(dc)
{
    const std::optional<QString> quality = graphic.runtimeOverlay().quality();
    // The early returns save no painter state and leave m_color empty, which the destructor relies
    // on.
    if (!quality || *quality == QLatin1String("good"))
        return;
    const std::optional<QualityVisual> visual = qualityVisual(*quality);
    if (!visual)
        return;
    m_color = visual->color;
    m_dash = visual->borderStyle;
    dc.ctx().save();
    // Multiplying keeps any transparency already in force: 0.5 with an opacity of 0.4 gives 0.2.
    dc.ctx().setGlobalAlpha(dc.ctx().globalAlpha() * visual->opacity);
}

QualityLook::~QualityLook()
{
    // An empty colour is taken to mean that the constructor returned early, so there is nothing to
    // draw or restore.
    if (m_color.isEmpty())
        return;
    PaintContext &ctx = m_dc.ctx();
    ctx.setStrokeColor(m_color);
    ctx.setLineWidth(1.5);
    ctx.setLineDash(DrawPipeline::dashFor(m_dash));
    // The inset of 0.75 is half the line width, which keeps the whole stroke inside the bounds.
    // The translation moves the rectangle to the graphic's own origin. It is drawn before restore,
    // while the state saved by the constructor is still open.
    ctx.strokeRect(m_dc.bounds().adjusted(0.75, 0.75, -0.75, -0.75).translated(-m_dc.bounds().topLeft()));
    ctx.restore();
}

} // namespace velmora::plugins
