#include "core/page/page_selection.h"

namespace velmora {

void PageSelection::set(const QStringList &ids)
{
    m_ids.clear();
    for (const QString &id : ids) {
        if (!m_ids.contains(id))
            m_ids << id;
    }
}

bool PageSelection::add(const QString &id)
{
    if (m_ids.contains(id))
        return false;
    m_ids << id;
    return true;
}

bool PageSelection::remove(const QString &id)
{
    return m_ids.removeAll(id) > 0;
}

} // namespace velmora
