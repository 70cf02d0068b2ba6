#pragma once

#include "data/sources/data_event_bus.h"
#include "data/sources/data_source_driver.h"

#include <QHash>

namespace velmora::data {

// The latest value of every tag, and every source's last raw value per tag.
// A value is a change when the tag is new, its quality differs or its value
// is not the same: scalars compare by value, lists and records always change.
class TagCache
{
public:
    const TagValue *getCachedValue(const QString &tagId) const;
    QHash<QString, TagValue> getAllCachedValues() const { return m_cache; }
    QJsonObject getSourceRawData(const QString &sourceId) const;
    bool sourceHasTag(const QString &sourceId, const QString &tagId) const;
    // Drops the entries last written by the source; its raw data stays.
    void clearCachedTags(const QString &sourceId);
    void clear();

    // Records the values (their sourceId becomes `sourceId`) and answers the changes, in order.
    QList<TagChange> processReceivedData(const QString &sourceId, const TagValues &values, qint64 receivedAt);

    static bool sameValue(const QJsonValue &a, const QJsonValue &b);

private:
    QHash<QString, TagValue> m_cache;
    QHash<QString, QHash<QString, QJsonValue>> m_raw;
};

} // namespace velmora::data
