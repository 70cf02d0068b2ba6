/*
 * Folds steps of one gesture together and replays groups of records as a unit.
 */
#include "core/page/history_change.h"

#include <algorithm>

namespace velmora {

bool mergeInto(HistoryChange &last, const HistoryChange &change, bool &dropLast)
{
    dropLast = false;
    const int id = change.mergeId();
    // The order matters: mergeWith() may alter `last`, so it is tried only once both ids are known
    // to match.
    if (id < 0 || last.mergeId() != id || !last.mergeWith(change))
        return false;
    dropLast = last.isNoOp();
    return true;
}

CompositeChange::CompositeChange(QString description) : m_description(std::move(description)) {}

void CompositeChange::undo()
{
    // Later children may build on earlier ones, so they are undone last to first.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        (*it)->undo();
}

void CompositeChange::redo()
{
    for (auto &child : m_children)
        child->redo();
}

bool CompositeChange::isNoOp() const
{
    return std::all_of(m_children.begin(), m_children.end(), [](const HistoryChangePtr &c) { return c->isNoOp(); });
}

void CompositeChange::addChange(HistoryChangePtr change)
{
    if (!change)
        return;
    bool dropLast = false;
    if (!m_children.empty() && mergeInto(*m_children.back(), *change, dropLast)) {
        // The merged child now changes nothing, so it goes too and the batch may become empty
        // again.
        if (dropLast)
            m_children.pop_back();
        return;
    }
    m_children.push_back(std::move(change));
}

} // namespace velmora
