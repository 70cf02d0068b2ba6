#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::realtime {

// What every data source driver delivers.
struct TagValue
{
    QString tagId;
    QJsonValue value;
    QString quality;
    qint64 timestamp = 0;
    QString sourceId;

    QJsonObject toJSON() const;
};

// The real-time store's latest entry for one tag.
struct TagEntry
{
    QString tagId;
    QString tagName;
    QJsonValue value;
    QJsonValue displayValue;  // undefined when the server sent none
    QString quality;
    qint64 timestamp = 0;
    QJsonValue activeAlarms;

    // Reads one "data:update" item; nothing when it has no tag id.
    static std::optional<TagEntry> fromJSON(const QJsonObject &item, qint64 arrivalMs);
    QJsonObject toJSON() const;
};

using TagValueMap = QHash<QString, TagEntry>;

// A received timestamp: numbers are kept, date texts parsed, anything else is
// the arrival time.
qint64 readTimestamp(const QJsonValue &value, qint64 arrivalMs);

// The display text of a live value: "--" for nothing, "true"/"false",
// numbers (and numeric texts) with `decimalPlaces` decimals, else the text.
QString formatValue(const QJsonValue &value, int decimalPlaces = 2);

} // namespace velmora::realtime
