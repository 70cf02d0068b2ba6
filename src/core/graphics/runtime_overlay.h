#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// One entry of the graphic's own quality overlay table.
struct QualityVisual
{
    QString code;
    QString color;
    QString borderStyle;
    double opacity = 1;
    QString label;
};

// QUALITY_VISUAL_MAP: the look per data-quality code; nothing for an unknown code.
std::optional<QualityVisual> qualityVisual(const QString &code);
// The graphic store's quality indicator colour: "good" "#18a058", "uncertain"
// "#f0a020", "bad" "#d03050", "stale" "#999", "disconnected" "#ccc", else "#e0e0e0".
QString qualityIndicatorColor(const QString &code);
// Border colour of the alarm overlay; "#F44336" for an unknown severity.
QString alarmColor(const QString &severity);

// Live values shown on a graphic at run time, kept apart from its stored
// configuration: they never reach toJSON, history or the dirty flag. Three
// layers are laid over the configuration in this order: live data, data
// quality (visual, then the store's indicator), alarm. Each can be removed on its own, and removing all of them
// gives back exactly the stored look.
class RuntimeOverlay
{
public:
    // `configPath` is relative to the configuration ("customProps.value",
    // "style.opacity"); a leading "config." is accepted. False for an empty path.
    bool setLiveValue(const QString &configPath, const QJsonValue &value);
    void setLiveAnimationValue(const QString &key, const QJsonValue &value);
    void clearLiveValues();

    // False (and nothing changes) for an unknown quality code.
    bool setQuality(const QString &code);
    void clearQuality();
    // The store's indicator for graphics fed without a data input: a border
    // and glow in the indicator colour, kept apart from the quality visual.
    void setQualityIndicator(const QString &code);
    void clearQualityIndicator();
    void setAlarm(const QString &severity);
    void clearAlarm();
    void clear();

    bool isEmpty() const;
    std::optional<QString> quality() const { return m_quality; }
    std::optional<QString> qualityIndicator() const { return m_indicator; }
    std::optional<QString> alarmSeverity() const { return m_alarmSeverity; }
    // Changes on every write, so painters can tell when to repaint.
    quint64 revision() const { return m_revision; }

    QJsonObject applyToConfig(const QJsonObject &config) const;
    QJsonObject applyToAnimation(const QJsonObject &animation) const;

private:
    QJsonObject m_livePatch;
    QJsonObject m_liveAnimation;
    std::optional<QString> m_quality;
    std::optional<QString> m_indicator;
    std::optional<QString> m_alarmSeverity;
    quint64 m_revision = 0;
};

} // namespace velmora
