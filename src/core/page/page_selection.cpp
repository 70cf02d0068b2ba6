/*
 * Keeps the selected ids in an ordered list and a set, which add and remove change together, so a
 * repeated id is dropped.
 */
#include "core/page/page_selection.h"

namespace velmora {

void PageSelection::set(const QStringList &ids)
{
    clear();
    for (const QString &id : ids)
        add(id);
}

bool PageSelection::add(const QString &id)
{
    if (m_members.contains(id))
        return false;
    m_members.insert(id);
    m_ids << id;
    return true;
}

bool PageSelection::remove(const QString &id)
{
    if (!m_members.remove(id))
        return false;
    m_ids.removeOne(id);
    return true;
}

} // namespace velmora
