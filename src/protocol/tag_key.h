#pragma once

#include <QLatin1StringView>
#include <QString>

#include <cstddef>
#include <utility>

namespace velmora::realtime {

// A tag id with its hash worked out once. The value maps are keyed by it, so a
// publication of many tags never hashes an id again, and ids handed out by the
// interning table compare by pointer before comparing text.
class TagKey
{
public:
    TagKey() = default;
    TagKey(QString id); // NOLINT(google-explicit-constructor): lookups by plain ids stay natural
    TagKey(QLatin1StringView id) : TagKey(QString(id)) {} // NOLINT(google-explicit-constructor)

    const QString &id() const { return m_id; }
    operator const QString &() const { return m_id; } // NOLINT(google-explicit-constructor)
    std::size_t hash() const { return m_hash; }
    void swap(TagKey &other) noexcept
    {
        m_id.swap(other.m_id);
        std::swap(m_hash, other.m_hash);
    }

    friend bool operator==(const TagKey &a, const TagKey &b)
    {
        return a.m_hash == b.m_hash && a.m_id.size() == b.m_id.size()
               && (a.m_id.constData() == b.m_id.constData() || a.m_id == b.m_id);
    }
    friend bool operator!=(const TagKey &a, const TagKey &b) { return !(a == b); }
    friend std::size_t qHash(const TagKey &key, std::size_t seed = 0) noexcept { return key.m_hash ^ seed; }

private:
    QString m_id;
    std::size_t m_hash = 0;
};

} // namespace velmora::realtime
