#pragma once

#include "api/net/api_call.h"

#include <QHash>

namespace velmora {

class Clock;

// Identical reads within CACHE_TTL_MS share one request, even while it runs.
// A failed read stays until it expires, like a successful one.
class PageReadCache
{
public:
    static constexpr qint64 CACHE_TTL_MS = 5000;

    explicit PageReadCache(Clock &clock);

    // The live entry for `key`, or the call `send` makes (stored before it settles).
    ApiCallPtr getOrSend(const QString &key, const std::function<ApiCallPtr()> &send);
    void drop(const QString &key);
    void clear();

private:
    struct Entry
    {
        ApiCallPtr call;
        qint64 storedAt = 0;
    };
    Clock &m_clock;
    QHash<QString, Entry> m_entries;
};

} // namespace velmora
