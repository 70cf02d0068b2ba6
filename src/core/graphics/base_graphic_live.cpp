// BaseGraphic: lifecycle hooks and live data, which only ever touch the runtime overlay.
#include "core/graphics/base_graphic.h"

#include "core/graphics/guarded_call.h"
#include "core/graphics/json_path.h"

namespace velmora {

namespace {
const QString kCustomProps = QStringLiteral("customProps");
constexpr QLatin1StringView kLogPrefix("[BaseGraphic]");
} // namespace

// The hook goes through callGuarded with a log prefix, because it runs page code. A graphic that
// sits on no page has a null context and skips the animation.
void BaseGraphic::onMounted()
{
    if (m_pageContext)
        callGuarded([this] { m_pageContext->playEnterAnimation(*this); }, kLogPrefix,
                    QStringLiteral("Enter animation failed:"));
}

void BaseGraphic::onUnmounted()
{
    if (m_pageContext)
        callGuarded([this] { m_pageContext->stopEnterAnimation(m_id); }, kLogPrefix,
                    QStringLiteral("Stopping the animation failed:"));
}

// Runs the actions in their given order, then the alarm, then the quality, and calls
// onPropertyChanged last, so that hook sees the overlay with the whole input applied. The hook
// also runs when no property was written; customProps is then an empty object.
void BaseGraphic::onDataInput(const DataInput &input)
{
    QJsonObject changedProps;
    for (const DataAction &action : input.actions) {
        // The other action types address a value by their target, so an empty one has nothing to
        // write to. A triggerAction only passes its target on to onDataChanged.
        if (action.target.isEmpty() && action.type != QLatin1String("triggerAction"))
            continue;
        if (action.type == QLatin1String("setProperty")) {
            // Only writes the overlay accepted are reported to the hook. With two actions on one
            // target, the later value is the one reported.
            if (m_overlay.setLiveValue(QLatin1String("customProps.") + action.target, action.value))
                changedProps.insert(action.target, action.value);
        } else if (action.type == QLatin1String("setStyle")) {
            m_overlay.setLiveValue(QLatin1String("style.") + action.target, action.value);
        } else if (action.type == QLatin1String("setAnimation")) {
            if (m_animation)
                m_overlay.setLiveAnimationValue(action.target, action.value);
        } else if (action.type == QLatin1String("triggerAction")) {
            const QJsonObject data{{QStringLiteral("type"), QStringLiteral("triggerAction")},
                                   {QStringLiteral("target"), action.target},
                                   {QStringLiteral("value"), action.value}};
            callGuarded([&] { onDataChanged(data); }, kLogPrefix, QStringLiteral("onDataChanged failed:"));
        }
    }
    overlayChanged();
    // An input without a severity leaves the current alarm visual as it is. The same holds for a
    // missing quality below, where "good" is the one code that clears.
    if (input.alarmSeverity)
        setAlarmVisual(*input.alarmSeverity);
    if (input.quality) {
        if (*input.quality == QLatin1String("good"))
            clearQualityVisual();
        else
            setQualityVisual(*input.quality);
    }
    // A graphic type's hook must not stop the live data of the others.
    callGuarded(
        [&] {
            onPropertyChanged({{kCustomProps, changedProps}});
        },
        kLogPrefix, QStringLiteral("onPropertyChanged failed:"));
}

// Drops the merged config so that the next effectiveConfig() builds it again. The version counters
// stay as they are, because the stored configuration has not changed.
void BaseGraphic::overlayChanged()
{
    m_effectiveConfig.reset();
}

bool BaseGraphic::setQualityVisual(const QString &code)
{
    const bool known = m_overlay.setQuality(code);
    overlayChanged();
    return known;
}

void BaseGraphic::clearQualityVisual()
{
    m_overlay.clearQuality();
    overlayChanged();
}

void BaseGraphic::setQualityIndicator(const QString &code)
{
    m_overlay.setQualityIndicator(code);
    overlayChanged();
}

void BaseGraphic::setAlarmVisual(const QString &severity)
{
    m_overlay.setAlarm(severity);
    overlayChanged();
}

void BaseGraphic::clearAlarmVisual()
{
    m_overlay.clearAlarm();
    overlayChanged();
}

bool BaseGraphic::setLiveValue(const QString &configPath, const QJsonValue &value)
{
    const bool written = m_overlay.setLiveValue(configPath, value);
    overlayChanged();
    return written;
}

void BaseGraphic::clearLiveValues()
{
    m_overlay.clearLiveValues();
    overlayChanged();
}

void BaseGraphic::clearRuntimeOverlay()
{
    m_overlay.clear();
    overlayChanged();
}

QJsonObject BaseGraphic::effectiveConfig() const
{
    if (m_overlay.isEmpty())
        return m_config;
    // The merge is built on the first read and reused until overlayChanged() or a configuration
    // change drops it.
    if (!m_effectiveConfig)
        m_effectiveConfig = m_overlay.applyToConfig(m_config);
    return *m_effectiveConfig;
}

QJsonValue BaseGraphic::effectiveValue(const QString &configPath, const QJsonValue &defaultValue) const
{
    QString path = configPath;
    // Both "config.style.color" and "style.color" reach the same value; 7 is the length of
    // "config.". A stored null is returned as null, not replaced by the default.
    if (path.startsWith(QLatin1String("config.")))
        path = path.mid(7);
    bool failed = false;
    const QJsonValue value = json_path::get(effectiveConfig(), json_path::split(path), &failed);
    return (failed || value.isUndefined()) ? defaultValue : value;
}

std::optional<QJsonObject> BaseGraphic::effectiveAnimation() const
{
    if (!m_animation)
        return std::nullopt;
    return m_overlay.applyToAnimation(*m_animation);
}

} // namespace velmora
