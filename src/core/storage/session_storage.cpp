/*
 * Implements the in-memory map; each change is made before itemChanged is emitted, so listeners
 * read the new state.
 */
#include "core/storage/session_storage.h"

namespace velmora {

std::optional<QString> SessionStorage::getItem(const QString &key) const
{
    const auto it = m_items.constFind(key);
    if (it == m_items.cend())
        return std::nullopt;
    return *it;
}

void SessionStorage::setItem(const QString &key, const QString &value)
{
    // Replaces an existing value; the signal follows even when the text is the same.
    m_items.insert(key, value);
    emit itemChanged(key);
}

void SessionStorage::removeItem(const QString &key)
{
    if (m_items.remove(key) > 0)
        emit itemChanged(key);
}

void SessionStorage::clear()
{
    // Copied first, since the map is already empty when the signals go out.
    const QStringList removed = m_items.keys();
    m_items.clear();
    for (const QString &key : removed)
        emit itemChanged(key);
}

} // namespace velmora
