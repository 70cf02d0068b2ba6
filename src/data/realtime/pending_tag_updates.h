#pragma once

#include "protocol/tag_value.h"

#include <vector>

namespace velmora::realtime {

// The newest not yet published entry per tag, between two display frames.
// Every tag keeps its slot across frames and entries are swapped, not
// copied, on their way in and out: a steady stream of known tags costs one
// lookup of a pre-hashed key per value and no allocation.
class PendingTagUpdates
{
public:
    // Past this many known tags the slots start afresh at the next drain.
    static constexpr int MAX_SLOTS = 100000;

    // Makes `entry` the tag's pending entry (the newest wins); `entry` is left
    // with unspecified content.
    void put(TagEntry &entry);
    bool isEmpty() const { return m_dirty.empty(); }
    int size() const { return int(m_dirty.size()); }
    bool contains(const TagKey &tagId) const;
    void clear();

    template<typename Visit>
    void forEach(Visit visit)
    {
        for (int slot : m_dirty)
            visit(m_entries[std::size_t(slot)]);
    }

    // Moves every pending entry into `values` (replacing older entries there)
    // and empties this table; `published` (when given) receives copies.
    void drainInto(TagValueMap &values, TagValueMap *published);

private:
    QHash<TagKey, int> m_slots;
    std::vector<TagEntry> m_entries;
    std::vector<char> m_isDirty;
    std::vector<int> m_dirty;
};

} // namespace velmora::realtime
