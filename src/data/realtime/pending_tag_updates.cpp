/*
 * Collects tag updates in numbered slots until they are drained. m_slots maps a tag to its index
 * in the parallel vectors m_entries and m_isDirty, and m_dirty lists the slots holding something
 * pending, in order of their first update.
 */
#include "data/realtime/pending_tag_updates.h"

namespace velmora::realtime {

void PendingTagUpdates::put(TagEntry &entry)
{
    auto it = m_slots.constFind(entry.tagId);
    int slot = 0;
    if (it != m_slots.cend()) {
        slot = it.value();
    } else {
        slot = int(m_entries.size());
        m_slots.insert(entry.tagId, slot);
        m_entries.emplace_back();
        m_isDirty.push_back(0);
    }
    swap(m_entries[std::size_t(slot)], entry);
    // Listing a slot once keeps size() a count of tags: two updates of one tag before a drain
    // leave one pending entry, the second.
    if (!m_isDirty[std::size_t(slot)]) {
        m_isDirty[std::size_t(slot)] = 1;
        m_dirty.push_back(slot);
    }
}

bool PendingTagUpdates::contains(const TagKey &tagId) const
{
    auto it = m_slots.constFind(tagId);
    return it != m_slots.cend() && m_isDirty[std::size_t(it.value())];
}

void PendingTagUpdates::clear()
{
    for (int slot : m_dirty) {
        m_isDirty[std::size_t(slot)] = 0;
        m_entries[std::size_t(slot)] = TagEntry();
    }
    m_dirty.clear();
}

void PendingTagUpdates::drainInto(TagValueMap &values, TagValueMap *published)
{
    if (published)
        published->reserve(m_dirty.size());
    for (int slot : m_dirty) {
        TagEntry &entry = m_entries[std::size_t(slot)];
        m_isDirty[std::size_t(slot)] = 0;
        // The copy must be taken before the swap below, which leaves the older value in the slot.
        if (published)
            published->insert(entry.tagId, entry);
        auto it = values.find(entry.tagId);
        if (it != values.end())
            swap(it.value(), entry); // the slot keeps the old entry until it is overwritten
        else
            values.emplace(entry.tagId, std::move(entry));
    }
    m_dirty.clear();
    // Possible only now that m_dirty is empty, since its indexes would otherwise point at removed
    // slots. Exactly 100000 slots are kept; 100001 are dropped.
    if (m_entries.size() > std::size_t(MAX_SLOTS)) {
        m_slots.clear();
        m_entries.clear();
        m_isDirty.clear();
    }
}

} // namespace velmora::realtime
