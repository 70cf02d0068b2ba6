#pragma once

#include "protocol/tag_key.h"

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
    TagKey tagId;
    QString tagName;
    QJsonValue value{QJsonValue::Undefined};
    QJsonValue displayValue{QJsonValue::Undefined}; // undefined when the server sent none
    QString quality;
    qint64 timestamp = 0;
    QJsonValue activeAlarms{QJsonValue::Undefined};

    // Reads one "data:update" item; nothing when it has no tag id.
    static std::optional<TagEntry> fromJSON(const QJsonObject &item, qint64 arrivalMs);
    QJsonObject toJSON() const;

    friend void swap(TagEntry &a, TagEntry &b) noexcept
    {
        a.tagId.swap(b.tagId);
        a.tagName.swap(b.tagName);
        a.value.swap(b.value);
        a.displayValue.swap(b.displayValue);
        a.quality.swap(b.quality);
        std::swap(a.timestamp, b.timestamp);
        a.activeAlarms.swap(b.activeAlarms);
    }
};

// Keyed by TagKey: hashed once per id, not once per insertion.
using TagValueMap = QHash<TagKey, TagEntry>;

// A received tag id: texts as they are, whole numbers as their digits; ""
// (no tag) for anything else.
QString tagIdText(const QJsonValue &id);

// A received timestamp: numbers are kept, date texts parsed, anything else is
// the arrival time.
qint64 readTimestamp(const QJsonValue &value, qint64 arrivalMs);

// The display text of a live value: "--" for nothing, "true"/"false",
// numbers (and numeric texts) with `decimalPlaces` decimals, else the text.
QString formatValue(const QJsonValue &value, int decimalPlaces = 2);

} // namespace velmora::realtime
