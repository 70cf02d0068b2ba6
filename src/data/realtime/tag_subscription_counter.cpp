/*
 * Counts holders per tag id and reports only the ids whose count leaves or reaches zero. An id is
 * in m_order exactly while it has a count.
 */
#include "data/realtime/tag_subscription_counter.h"

namespace velmora::realtime {

QStringList TagSubscriptionCounter::acquire(const QStringList &tagIds)
{
    QStringList risen;
    for (const QString &id : tagIds) {
        if (id.isEmpty())
            continue;
        int &count = m_counts[id];
        // From empty, {"a", "a", "b"} returns {"a", "b"} and leaves "a" at 2, so "a" needs two
        // releases.
        if (count++ == 0) {
            risen.append(id);
            m_order.append(id);
        }
    }
    return risen;
}

QStringList TagSubscriptionCounter::release(const QStringList &tagIds)
{
    QStringList fallen;
    for (const QString &id : tagIds) {
        auto it = m_counts.find(id);
        if (it == m_counts.end())
            continue;
        if (it.value() <= 1) {
            m_counts.erase(it);
            m_order.removeOne(id);
            fallen.append(id);
        } else {
            --it.value();
        }
    }
    return fallen;
}

void TagSubscriptionCounter::clear()
{
    m_counts.clear();
    m_order.clear();
}

} // namespace velmora::realtime
