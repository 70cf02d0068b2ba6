/*
 * Converts tag values between received JSON, the stored entry and the text shown to a user.
 * Reading is lenient: an entry is refused just for lacking a usable tag id, while a missing
 * quality or an unreadable timestamp gets a substitute. The id and timestamp readers share one
 * range check, made before a JSON double is turned into an integer. Formatting is separate from
 * the stored entry and works on a bare JSON value.
 */
#include "protocol/tag_value.h"

#include "core/base/js_number.h"
#include "protocol/ws_protocol.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cmath>

namespace velmora::realtime {

QJsonObject TagValue::toJSON() const
{
    return QJsonObject{{QStringLiteral("tagId"), tagId},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("quality"), quality},
                       {QStringLiteral("timestamp"), double(timestamp)},
                       {QStringLiteral("sourceId"), sourceId}};
}

namespace {
// Doubles outside this range have no qint64 value (the conversion would be undefined).
bool fitsInt64(double d)
{
    // The limits sit just inside the qint64 range of about 9.223e18 either way; isfinite rules out
    // NaN and the infinities.
    return std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18;
}
} // namespace

QString tagIdText(const QJsonValue &id)
{
    if (id.isString())
        return id.toString();
    // A numeric id 42 and the text "42" give the same key, so both address one tag.
    if (id.isDouble() && fitsInt64(id.toDouble()))
        return QString::number(qint64(id.toDouble()));
    return QString();
}

qint64 readTimestamp(const QJsonValue &value, qint64 arrivalMs)
{
    if (value.isDouble() && fitsInt64(value.toDouble()))
        return qint64(value.toDouble());
    if (value.isString()) {
        // ISO form is tried first, then the RFC 2822 mail form; text that fits neither falls
        // through to the arrival time.
        QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(value.toString(), Qt::RFC2822Date);
        if (parsed.isValid())
            return parsed.toMSecsSinceEpoch();
    }
    return arrivalMs;
}

std::optional<TagEntry> TagEntry::fromJSON(const QJsonObject &item, qint64 arrivalMs)
{
    const QString tagId = tagIdText(item.value(QLatin1String("tagId")));
    if (tagId.isEmpty())
        return std::nullopt;
    TagEntry entry;
    entry.tagId = tagId;
    entry.tagName = item.value(QLatin1String("tagName")).toString();
    entry.value = item.value(QLatin1String("value"));
    // A missing key reads as Undefined, which toJSON() uses to leave the field out again; an
    // explicit null is kept and written back.
    entry.displayValue = item.value(QLatin1String("displayValue"));
    const QString quality = item.value(QLatin1String("quality")).toString();
    entry.quality = quality.isEmpty() ? QString(ws::quality::GOOD) : quality;
    entry.timestamp = readTimestamp(item.value(QLatin1String("timestamp")), arrivalMs);
    entry.activeAlarms = item.value(QLatin1String("activeAlarms"));
    return entry;
}

QJsonObject TagEntry::toJSON() const
{
    QJsonObject object{{QStringLiteral("tagId"), tagId.id()},
                       {QStringLiteral("tagName"), tagName},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("quality"), quality},
                       {QStringLiteral("timestamp"), double(timestamp)}};
    if (!displayValue.isUndefined())
        object.insert(QStringLiteral("displayValue"), displayValue);
    if (!activeAlarms.isUndefined())
        object.insert(QStringLiteral("activeAlarms"), activeAlarms);
    return object;
}

QString formatValue(const QJsonValue &value, int decimalPlaces)
{
    if (value.isNull() || value.isUndefined())
        return QStringLiteral("--");
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble()) {
        if (std::isfinite(value.toDouble()))
            return js::toFixed(value.toDouble(), decimalPlaces);
        // NaN and the infinities have no fixed decimals, so they bypass toFixed.
        return QString::number(value.toDouble());
    }
    if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty())
            return QStringLiteral("--");
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        // Numeric text is formatted like a number: with 2 decimals "1e3" shows as 1000.00. Text
        // such as "inf" also parses, but it is not finite and is shown unchanged, with its
        // original spaces.
        if (ok && std::isfinite(number))
            return js::toFixed(number, decimalPlaces);
        return text;
    }
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

} // namespace velmora::realtime
