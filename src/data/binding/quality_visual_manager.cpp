/*
 * Builds the look of a quality code in two steps: a row of the built-in table, or a plain grey
 * look for an unknown code, then the members of an override laid over it. Labels come from the
 * table alone, so overrides leave them unchanged.
 */
#include "data/binding/quality_visual_manager.h"

namespace velmora::data {
namespace {

struct Known
{
    const char *code;
    const char *color;
    const char *style;
    double opacity;
    const char *label;
};

constexpr Known kCodes[] = {
    {"good", "#4CAF50", "solid", 1, "正常"},
    {"uncertain", "#FF9800", "dashed", 0.8, "不确定"},
    {"bad", "#F44336", "solid", 1, "异常"},
    {"stale", "#9E9E9E", "dotted", 0.6, "过期"},
    {"disconnected", "#607D8B", "dashed", 0.4, "断开连接"},
};

const Known *known(const QString &code)
{
    for (const Known &k : kCodes) {
        // The comparison is case-sensitive, so "Good" counts as unknown.
        if (code == QLatin1String(k.code))
            return &k;
    }
    return nullptr;
}

} // namespace

QJsonObject QualityVisualManager::Visual::toJson() const
{
    return {{QStringLiteral("borderColor"), borderColor},   {QStringLiteral("borderWidth"), borderWidth},
            {QStringLiteral("borderStyle"), borderStyle},   {QStringLiteral("opacity"), opacity},
            {QStringLiteral("overlayColor"), overlayColor}, {QStringLiteral("pulseAnimation"), pulseAnimation}};
}

void QualityVisualManager::configureOverride(const QString &code, const QJsonObject &visual)
{
    // A second override for the same code replaces the first one whole: {opacity} set after
    // {borderColor} loses the colour.
    m_overrides.insert(code, visual);
}

QualityVisualManager::Visual QualityVisualManager::getVisualStyle(const QString &code) const
{
    Visual v;
    if (const Known *k = known(code)) {
        const bool dashed = QLatin1String(k->style) == QLatin1String("dashed");
        // A dotted code is drawn solid here: only dashed codes pulse.
        v = {QLatin1String(k->color),
             2,
             dashed ? QStringLiteral("dashed") : QStringLiteral("solid"),
             k->opacity,
             {},
             dashed};
    } else {
        v = {QStringLiteral("#9E9E9E"), 1, QStringLiteral("solid"), 1, {}, false};
    }
    const QJsonObject o = m_overrides.value(code);
    // Each read falls back to the value already in `v` when the key is missing or has another JSON
    // type, so an override may name just one member. toInt() takes whole numbers only: a width of
    // 2.5 keeps the built-in 2.
    v.borderColor = o.value(QLatin1String("borderColor")).toString(v.borderColor);
    v.borderWidth = o.value(QLatin1String("borderWidth")).toInt(v.borderWidth);
    v.borderStyle = o.value(QLatin1String("borderStyle")).toString(v.borderStyle);
    v.opacity = o.value(QLatin1String("opacity")).toDouble(v.opacity);
    v.overlayColor = o.value(QLatin1String("overlayColor")).toString(v.overlayColor);
    v.pulseAnimation = o.value(QLatin1String("pulseAnimation")).toBool(v.pulseAnimation);
    return v;
}

QString QualityVisualManager::label(const QString &code)
{
    const Known *k = known(code);
    // The labels hold non-ASCII text, so they are decoded as UTF-8, unlike the Latin-1 codes and
    // colours.
    return k ? QString::fromUtf8(k->label) : QString();
}

} // namespace velmora::data
