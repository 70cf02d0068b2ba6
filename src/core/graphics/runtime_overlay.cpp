/*
 * Keeps the run-time look of a graphic (live values, data quality, store indicator, alarm) apart
 * from its stored configuration and lays it over a copy on request. The setters and clearers
 * record state and move the revision counter on; no JSON is merged until applyToConfig or
 * applyToAnimation is called. applyToConfig then works from the least to the most urgent layer, so
 * a later layer overwrites the border keys an earlier one wrote. The free functions at the top map
 * codes to colours and differ in how they treat an unknown code: qualityVisual gives nothing, the
 * two colour functions give a fallback colour.
 */
#include "core/graphics/runtime_overlay.h"

#include "core/graphics/json_path.h"

#include <QHash>

namespace velmora {

std::optional<QualityVisual> qualityVisual(const QString &code)
{
    // Built once, on the first call, and shared afterwards. The key and the code field inside each
    // entry must be kept equal by hand.
    static const QHash<QString, QualityVisual> table = {
        {QStringLiteral("good"),
         {QStringLiteral("good"), QStringLiteral("#52c41a"), QStringLiteral("solid"), 1, QStringLiteral("Good")}},
        {QStringLiteral("uncertain"),
         {QStringLiteral("uncertain"), QStringLiteral("#722ed1"), QStringLiteral("dashed"), 0.8,
          QStringLiteral("Uncertain")}},
        {QStringLiteral("bad"),
         {QStringLiteral("bad"), QStringLiteral("#ff4d4f"), QStringLiteral("solid"), 1, QStringLiteral("Bad")}},
        {QStringLiteral("stale"),
         {QStringLiteral("stale"), QStringLiteral("#8c8c8c"), QStringLiteral("dotted"), 0.6, QStringLiteral("Stale")}},
        {QStringLiteral("disconnected"),
         {QStringLiteral("disconnected"), QStringLiteral("#434343"), QStringLiteral("dashed"), 0.4,
          QStringLiteral("Disconnected")}},
    };
    const auto it = table.constFind(code);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

QString qualityIndicatorColor(const QString &code)
{
    // A palette separate from the one in qualityVisual: "good" is #18a058 here and #52c41a there.
    // A change to one table does not carry over to the other.
    static const QHash<QString, QString> table = {
        {QStringLiteral("good"), QStringLiteral("#18a058")},
        {QStringLiteral("uncertain"), QStringLiteral("#f0a020")},
        {QStringLiteral("bad"), QStringLiteral("#d03050")},
        {QStringLiteral("stale"), QStringLiteral("#999")},
        {QStringLiteral("disconnected"), QStringLiteral("#ccc")},
    };
    return table.value(code, QStringLiteral("#e0e0e0"));
}

QString alarmColor(const QString &severity)
{
    if (severity == QLatin1String("info"))
        return QStringLiteral("#1890ff");
    if (severity == QLatin1String("warning"))
        return QStringLiteral("#faad14");
    if (severity == QLatin1String("critical"))
        return QStringLiteral("#ff4d4f");
    return QStringLiteral("#F44336");
}

bool RuntimeOverlay::setLiveValue(const QString &configPath, const QJsonValue &value)
{
    QString path = configPath;
    // "config." is seven characters long, so "config.style.opacity" becomes "style.opacity" and
    // both spellings reach the same key of the patch.
    if (path.startsWith(QLatin1String("config.")))
        path = path.mid(7);
    const QStringList segments = json_path::split(path);
    // The usual "section.key" write: the section is taken out while it
    // changes, so the patch is not copied once per value.
    if (segments.size() == 2 && !segments[0].isEmpty() && !segments[1].isEmpty()) {
        const QJsonValue section = m_livePatch.value(segments[0]);
        // An undefined section is a new one and starts as an empty object. A section that already
        // holds a plain value, such as a string or number, is left to json_path::set below, as are
        // paths of any other depth.
        if (section.isObject() || section.isUndefined()) {
            QJsonObject inner = m_livePatch.take(segments[0]).toObject();
            inner.insert(segments[1], value);
            m_livePatch.insert(segments[0], inner);
            ++m_revision;
            return true;
        }
    }
    // A refused write returns before the counter moves, so painters are not woken for nothing.
    if (!json_path::set(m_livePatch, segments, value))
        return false;
    ++m_revision;
    return true;
}

void RuntimeOverlay::setLiveAnimationValue(const QString &key, const QJsonValue &value)
{
    // The key is used as it stands: unlike setLiveValue, dots are not split and no prefix is
    // removed.
    m_liveAnimation.insert(key, value);
    ++m_revision;
}

void RuntimeOverlay::clearLiveValues()
{
    m_livePatch = {};
    m_liveAnimation = {};
    ++m_revision;
}

bool RuntimeOverlay::setQuality(const QString &code)
{
    // This check is what lets applyToConfig dereference the lookup without testing it. An unknown
    // code also leaves the previous quality in force.
    if (!qualityVisual(code))
        return false;
    m_quality = code;
    ++m_revision;
    return true;
}

void RuntimeOverlay::clearQuality()
{
    m_quality.reset();
    ++m_revision;
}

void RuntimeOverlay::setQualityIndicator(const QString &code)
{
    // Any code is accepted, since qualityIndicatorColor has a fallback; "foo" gives a #e0e0e0
    // border.
    m_indicator = code;
    ++m_revision;
}

void RuntimeOverlay::clearQualityIndicator()
{
    m_indicator.reset();
    ++m_revision;
}

void RuntimeOverlay::setAlarm(const QString &severity)
{
    m_alarmSeverity = severity;
    ++m_revision;
}

void RuntimeOverlay::clearAlarm()
{
    m_alarmSeverity.reset();
    ++m_revision;
}

void RuntimeOverlay::clear()
{
    // All five layers are dropped under a single revision step, where calling the separate clear
    // methods would move it four times.
    m_livePatch = {};
    m_liveAnimation = {};
    m_quality.reset();
    m_indicator.reset();
    m_alarmSeverity.reset();
    ++m_revision;
}

bool RuntimeOverlay::isEmpty() const
{
    return m_livePatch.isEmpty() && m_liveAnimation.isEmpty() && !m_quality && !m_indicator && !m_alarmSeverity;
}

// Border keys are written to both style and customProps because graphic
// types read customProps first and fall back to style.
static void mergeBorder(QJsonObject &config, const QJsonObject &border, const QJsonObject &styleOnly)
{
    // A missing section reads as an empty object, so both sections exist in the result even if the
    // configuration had neither.
    QJsonObject style = config.value(QLatin1String("style")).toObject();
    QJsonObject props = config.value(QLatin1String("customProps")).toObject();
    for (auto it = border.constBegin(); it != border.constEnd(); ++it) {
        style.insert(it.key(), it.value());
        props.insert(it.key(), it.value());
    }
    // These keys skip customProps; the quality opacity is passed this way.
    for (auto it = styleOnly.constBegin(); it != styleOnly.constEnd(); ++it)
        style.insert(it.key(), it.value());
    config.insert(QStringLiteral("style"), style);
    config.insert(QStringLiteral("customProps"), props);
}

QJsonObject RuntimeOverlay::applyToConfig(const QJsonObject &config) const
{
    // The live patch goes in first so that the quality and alarm borders win over a live
    // borderColor.
    QJsonObject out = m_livePatch.isEmpty() ? config : json_path::deepMerge(config, m_livePatch);
    if (m_quality) {
        // Never empty here, because m_quality is assigned in setQuality alone, after the code was
        // found in the table.
        const QualityVisual visual = *qualityVisual(*m_quality);
        mergeBorder(out,
                    {{QStringLiteral("borderColor"), visual.color},
                     {QStringLiteral("borderStyle"), visual.borderStyle}},
                    {{QStringLiteral("opacity"), visual.opacity}});
    }
    if (m_indicator) {
        const QString color = qualityIndicatorColor(*m_indicator);
        // Just style is written in this layer; customProps keeps what the configuration and the
        // quality layer left there.
        QJsonObject style = out.value(QLatin1String("style")).toObject();
        style.insert(QStringLiteral("borderColor"), color);
        style.insert(QStringLiteral("boxShadow"), QString(QStringLiteral("0 0 4px ") + color));
        out.insert(QStringLiteral("style"), style);
    }
    if (m_alarmSeverity) {
        // The alarm is drawn above the quality look: it is the more urgent signal.
        mergeBorder(out,
                    {{QStringLiteral("borderColor"), alarmColor(*m_alarmSeverity)},
                     {QStringLiteral("borderWidth"), 2},
                     {QStringLiteral("borderStyle"), QStringLiteral("solid")}},
                    {});
    }
    return out;
}

QJsonObject RuntimeOverlay::applyToAnimation(const QJsonObject &animation) const
{
    QJsonObject out = animation;
    // Keys are replaced whole at the top level; a nested object in the animation is not merged
    // with the live one.
    for (auto it = m_liveAnimation.constBegin(); it != m_liveAnimation.constEnd(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

} // namespace velmora
