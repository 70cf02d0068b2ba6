#include "protocol/tag_key.h"

#include <QHashFunctions>

namespace velmora::realtime {

namespace {

// FNV-1a over the UTF-16 units, seeded per process (against crafted collisions)
// and finished with a 64-bit mixer: much cheaper than Qt's string hash for the
// short ids tags have.
std::size_t hashId(const QString &id)
{
    static const quint64 seed = quint64(QHashSeed::globalSeed()) | 1;
    quint64 h = 0xcbf29ce484222325ULL ^ seed;
    for (const QChar c : id) {
        h ^= c.unicode();
        h *= 0x100000001b3ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return std::size_t(h);
}

} // namespace

TagKey::TagKey(QString id) : m_id(std::move(id)), m_hash(hashId(m_id)) {}

} // namespace velmora::realtime
