/*
 * Holds the page's undo entries in one list with a cursor on the last applied entry. A saved
 * change goes to the innermost open batch if there is one, otherwise to record(), which merges it
 * or appends it and trims the list. Closing a batch hands it to the batch around it, or to
 * record() when it was the outermost. Undo, redo and jumps move the cursor and replay entries with
 * m_replaying set, which makes saveChange() discard whatever the replay tries to save.
 */
#include "core/page/history_manager.h"

#include <QDebug>

#include <algorithm>

namespace velmora {

HistoryManager::HistoryManager(int maxLength, QObject *parent) : QObject(parent), m_maxLength(std::max(1, maxLength)) {}

void HistoryManager::saveChange(HistoryChangePtr change)
{
    if (!change || m_replaying)
        return;
    if (!m_batchStack.empty()) {
        m_batchStack.back()->addChange(std::move(change));
        return;
    }
    record(std::move(change));
}

void HistoryManager::record(HistoryChangePtr change)
{
    // True when nothing is waiting to be redone; with an empty list both sides are -1, hence the
    // extra index check below.
    const bool atEnd = m_currentIndex == int(m_changes.size()) - 1;
    bool dropLast = false;
    // A step of the same gesture folds into the entry it continues; folding into
    // an entry the user has undone would rewrite the redo tail, so only at the end.
    if (atEnd && m_currentIndex >= 0 && mergeInto(*m_changes.back(), *change, dropLast)) {
        // The gesture ended where it began, so its entry is removed and the cursor steps back to
        // the one before.
        if (dropLast) {
            m_changes.pop_back();
            --m_currentIndex;
        }
        emit changed();
        return;
    }
    // A new change discards the redo tail: with five entries and the cursor at 2, entries 3 and 4
    // go and the new one becomes entry 3.
    m_changes.erase(m_changes.begin() + (m_currentIndex + 1), m_changes.end());
    m_changes.push_back(std::move(change));
    ++m_currentIndex;
    if (int(m_changes.size()) > m_maxLength) {
        // The oldest entry is dropped, and the cursor shifts down with the rest to stay on the
        // same entry.
        m_changes.erase(m_changes.begin());
        --m_currentIndex;
    }
    emit changed();
}

void HistoryManager::startBatch(const QString &description)
{
    m_batchStack.push_back(std::make_unique<CompositeChange>(description));
}

void HistoryManager::endBatch()
{
    if (m_batchStack.empty())
        return;
    // Taken off the stack first, so that back() below is the enclosing batch and not this one.
    std::unique_ptr<CompositeChange> batch = std::move(m_batchStack.back());
    m_batchStack.pop_back();
    if (batch->isEmpty() || m_replaying)
        return;
    if (!m_batchStack.empty()) {
        m_batchStack.back()->addChange(std::move(batch));
        return;
    }
    // A composite keeps the default mergeId() of -1, so a finished batch gets an entry of its own
    // and later steps do not merge into it.
    record(std::move(batch));
}

const CompositeChange *HistoryManager::currentBatch() const
{
    return m_batchStack.empty() ? nullptr : m_batchStack.back().get();
}

const HistoryChange *HistoryManager::undo()
{
    if (!canUndo())
        return nullptr;
    HistoryChange *change = m_changes[size_t(m_currentIndex)].get();
    withReplaying([change] { change->undo(); });
    --m_currentIndex;
    emit changed();
    return change;
}

const HistoryChange *HistoryManager::redo()
{
    if (!canRedo())
        return nullptr;
    ++m_currentIndex;
    HistoryChange *change = m_changes[size_t(m_currentIndex)].get();
    withReplaying([change] { change->redo(); });
    emit changed();
    return change;
}

void HistoryManager::jumpTo(int targetIndex)
{
    const int target = std::clamp(targetIndex, -1, int(m_changes.size()) - 1);
    if (target == m_currentIndex)
        return;
    // The cursor names an applied entry, so going from 4 to 1 undoes 4, 3 and 2, while going from
    // 1 to 4 redoes 2, 3 and 4. Listeners hear of it once, after the last step.
    withReplaying([this, target] {
        while (m_currentIndex > target) {
            m_changes[size_t(m_currentIndex)]->undo();
            --m_currentIndex;
        }
        while (m_currentIndex < target) {
            ++m_currentIndex;
            m_changes[size_t(m_currentIndex)]->redo();
        }
    });
    emit changed();
}

void HistoryManager::clearHistory()
{
    m_changes.clear();
    // Open batches are dropped as well; an endBatch() still to come for one of them finds the
    // stack empty and does nothing.
    m_batchStack.clear();
    m_currentIndex = -1;
    emit changed();
}

std::vector<const HistoryChange *> HistoryManager::historyChanges() const
{
    std::vector<const HistoryChange *> list;
    list.reserve(m_changes.size());
    for (const auto &c : m_changes)
        list.push_back(c.get());
    return list;
}

std::optional<QString> HistoryManager::undoDescription() const
{
    if (!canUndo())
        return std::nullopt;
    return m_changes[size_t(m_currentIndex)]->description();
}

std::optional<QString> HistoryManager::redoDescription() const
{
    if (!canRedo())
        return std::nullopt;
    return m_changes[size_t(m_currentIndex + 1)]->description();
}

void HistoryManager::setMaxHistoryLength(int length)
{
    m_maxLength = std::max(1, length);
    const int excess = int(m_changes.size()) - m_maxLength;
    if (excess <= 0)
        return;
    m_changes.erase(m_changes.begin(), m_changes.begin() + excess);
    // With ten entries, the cursor at 9 and a new limit of 4, six entries go and the cursor lands
    // on 3, the same entry as before.
    m_currentIndex = std::max(-1, m_currentIndex - excess);
    emit changed();
}

HistoryManager::Stats HistoryManager::stats() const
{
    const int length = int(m_changes.size());
    return {length, m_currentIndex + 1, length - m_currentIndex - 1, m_maxLength};
}

} // namespace velmora
