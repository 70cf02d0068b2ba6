#pragma once

#include "data/realtime/tag_value.h"

#include <QByteArrayView>

#include <vector>

namespace velmora::realtime {

// Reads "data:update" / "data:batch" payloads straight from the received
// JSON text into tag entries, without building a JSON document first: the
// hot path of high-rate value streams. Anything it does not expect makes it
// give up (returns false, `out` untouched beyond its start size) so the caller
// can take the general path.
class TagBatchReader
{
public:
    // `payload` is the event's JSON argument: one item, or {"data": [items]}.
    static bool readUpdate(QByteArrayView payload, qint64 arrivalMs, std::vector<TagEntry> &out);
    static bool readBatch(QByteArrayView payload, qint64 arrivalMs, std::vector<TagEntry> &out);
};

} // namespace velmora::realtime
