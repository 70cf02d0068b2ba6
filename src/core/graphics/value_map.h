#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

namespace velmora::value_map {

// Outer bands of a new threshold entry run from -1e9 to +1e9.
inline constexpr double THRESHOLD_SENTINEL = 1e9;
inline constexpr int DEFAULT_BLINK_INTERVAL_MS = 400;
// Below this a blink flashes faster than 3 Hz.
inline constexpr int MIN_BLINK_INTERVAL_MS = 334;
// Slower than this no longer reads as a blink.
inline constexpr int MAX_BLINK_INTERVAL_MS = 2000;

// A threshold band's blinking.
struct BlinkSetting
{
    QString mode = QStringLiteral("color");
    int interval = DEFAULT_BLINK_INTERVAL_MS; // milliseconds per full cycle
    double dutyCycle = 0.5;
    QString blinkColor = QStringLiteral("#ff7875");

    static BlinkSetting fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The interval a display uses: 400 when absent or not positive, else held
    // to 334..2000 so a stored page never flashes faster than 3 Hz.
    int effectiveInterval() const
    {
        return interval > 0 ? std::clamp(interval, MIN_BLINK_INTERVAL_MS, MAX_BLINK_INTERVAL_MS)
                            : DEFAULT_BLINK_INTERVAL_MS;
    }
    friend bool operator==(const BlinkSetting &, const BlinkSetting &) = default;
};

struct Resolved
{
    QJsonValue value;
    std::optional<BlinkSetting> blink;
    bool degraded = false;
};
// By target ("fill", "text", ...).
using Resolution = QMap<QString, Resolved>;

struct ResolveOptions
{
    QString tagId;
    QJsonValue value{QJsonValue::Undefined};
    QString quality = QStringLiteral("good");
    std::optional<double> tagMin;
    std::optional<double> tagMax;
    // Evaluates an "expression" entry with {value, quality, ratio}; absent: such entries are skipped.
    std::function<QJsonValue(const QString &expression, const QJsonObject &context)> evaluate;
};

// The entries of `valueMap` for the tag, by ascending priority, turned into
// presentation values; the last entry of a target wins.
Resolution resolveValueMap(const QJsonValue &valueMap, const ResolveOptions &options);

// The value a target shows while the tag's quality is not "good"; undefined for an unknown target.
QJsonValue defaultBadValue(const QString &target);
// The value as a number: null, absent and "" give none, booleans 1 and 0.
std::optional<double> numericValue(const QJsonValue &value);

// What `useValueMap` answers for one graphic.
struct ValueMapView
{
    Resolution resolved;
    std::optional<BlinkSetting> blink; // of the first target, in the type's order, that blinks
    bool degraded = false;
    bool hasValueMap = false;

    QJsonValue pick(const QString &target, const QJsonValue &fallback) const;
};
// `targets` is the graphic type's target order.
ValueMapView useValueMap(const QJsonValue &valueMap, const QStringList &targets, const ResolveOptions &options);

} // namespace velmora::value_map
