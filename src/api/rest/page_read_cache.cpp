/*
 * Keeps calls by key with the time they were requested, and hands the same call to later readers
 * until it expires. An entry exactly CACHE_TTL_MS old counts as expired.
 */
#include "api/rest/page_read_cache.h"

#include "core/base/clock.h"

namespace velmora {

PageReadCache::PageReadCache(Clock &clock) : m_clock(clock) {}

ApiCallPtr PageReadCache::getOrSend(const QString &key, const std::function<ApiCallPtr()> &send)
{
    const qint64 now = m_clock.nowMs();
    auto it = m_entries.constFind(key);
    if (it != m_entries.cend() && now - it->storedAt < CACHE_TTL_MS)
        return it->call;
    // Expired entries are swept on a miss, so keys that are not read again do not pile up.
    m_entries.removeIf([now](const auto &e) { return now - e.value().storedAt >= CACHE_TTL_MS; });
    ApiCallPtr call = send();
    m_entries.insert(key, {call, now});
    return call;
}

void PageReadCache::drop(const QString &key)
{
    m_entries.remove(key);
}

void PageReadCache::clear()
{
    m_entries.clear();
}

} // namespace velmora
