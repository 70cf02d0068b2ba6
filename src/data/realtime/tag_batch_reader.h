#pragma once

#include "protocol/tag_value.h"
#include "data/realtime/text_intern_table.h"

#include <QByteArrayView>

#include <vector>

namespace velmora::realtime {

// Reads "data:update" / "data:batch" payloads straight from the received
// JSON text into tag entries in one pass, without building a JSON document:
// the hot path of high-rate value streams. Ids, names and quality codes come
// from interning tables, so known tags cost no string allocations.
//
// It accepts only what the general JSON parser accepts and reads it the same
// way; anything unusual (duplicate members, deep nesting, odd shapes) makes it
// give up (returns false, `out` back at its start size) so the caller takes
// the general path.
class TagBatchReader
{
public:
    // `payload` is the event's JSON argument: one item, or {"data": [items]}.
    bool readUpdate(QByteArrayView payload, qint64 arrivalMs, std::vector<TagEntry> &out);
    bool readBatch(QByteArrayView payload, qint64 arrivalMs, std::vector<TagEntry> &out);

private:
    class Scan;
    bool readItem(Scan &scan, qint64 arrivalMs, std::size_t ordinal, std::vector<TagEntry> &out);
    static bool readTimestamp(Scan &scan, qint64 arrivalMs, qint64 &out);
    template<typename Text>
    bool readText(Scan &scan, InternTable<Text> &table, std::size_t ordinal, Text &out);

    InternTable<TagKey> m_ids;
    InternTable<QString> m_names;
    InternTable<QString> m_qualities;
};

} // namespace velmora::realtime
