#pragma once

#include <QHash>
#include <QStringList>

namespace velmora::realtime {

// Reference counts of tag holders: only the first holder subscribes a tag and
// only the last one to leave unsubscribes it.
class TagSubscriptionCounter
{
public:
    // Ids whose count rose from 0 (in the given order, without repeats).
    QStringList acquire(const QStringList &tagIds);
    // Ids whose count fell to 0; unknown ids are skipped.
    QStringList release(const QStringList &tagIds);
    QStringList countedIds() const { return m_order; }
    int count(const QString &tagId) const { return m_counts.value(tagId); }
    void clear();

private:
    QHash<QString, int> m_counts;
    QStringList m_order; // first-acquired order, for stable announcements
};

} // namespace velmora::realtime
