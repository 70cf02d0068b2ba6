/*
 * Turns batches of received values into a list of changes, keeping one latest entry per tag,
 * shared by all sources, and separate raw values per source. A cache entry carries the source
 * whose value last counted as a change.
 */
#include "data/manager/tag_cache.h"

namespace velmora::data {

const TagValue *TagCache::getCachedValue(const QString &tagId) const
{
    const auto it = m_cache.constFind(tagId);
    // The result points into m_cache, so use it before any call that adds or drops entries.
    return it == m_cache.cend() ? nullptr : &*it;
}

QJsonObject TagCache::getSourceRawData(const QString &sourceId) const
{
    QJsonObject raw;
    const auto values = m_raw.value(sourceId);
    // Inserting an undefined value into a QJsonObject leaves the key out, so such a tag is missing
    // here although sourceHasTag finds it.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        raw.insert(it.key(), it.value());
    return raw;
}

bool TagCache::sourceHasTag(const QString &sourceId, const QString &tagId) const
{
    const auto it = m_raw.constFind(sourceId);
    return it != m_raw.cend() && it->contains(tagId);
}

void TagCache::clearCachedTags(const QString &sourceId)
{
    m_cache.removeIf([&sourceId](const auto &entry) { return entry.value().sourceId == sourceId; });
}

void TagCache::clear()
{
    m_cache.clear();
    m_raw.clear();
}

bool TagCache::sameValue(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isArray() || a.isObject() || b.isArray() || b.isObject())
        return false;
    return a == b;
}

QList<TagChange> TagCache::processReceivedData(const QString &sourceId, const TagValues &values, qint64 receivedAt)
{
    QList<TagChange> changes;
    QHash<QString, QJsonValue> &raw = m_raw[sourceId];
    for (const TagValue &incoming : values) {
        // Raw data is stored before the comparison, so it is updated even when the value counts as
        // unchanged.
        raw.insert(incoming.tagId, incoming.value);
        auto cached = m_cache.find(incoming.tagId);
        // If the cache holds 5 with good from source A, the same from B is skipped and the entry
        // stays A's; 6 from B gives a change with previousValue 5 and makes the entry B's.
        if (cached != m_cache.end() && sameValue(cached->value, incoming.value) && cached->quality == incoming.quality)
            continue;
        TagChange change{incoming.tagId, incoming.value, QJsonValue::Undefined, incoming.quality, sourceId, receivedAt};
        if (cached == m_cache.end()) {
            cached = m_cache.insert(incoming.tagId, incoming);
        } else {
            change.previousValue = cached->value;
            *cached = incoming;
        }
        cached->sourceId = sourceId;
        changes.append(std::move(change));
    }
    return changes;
}

} // namespace velmora::data
