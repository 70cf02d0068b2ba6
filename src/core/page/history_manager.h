/*
 * Declares the undo list of a page, its cursor and the stack of open batches. Changes enter
 * through saveChange(), alone or between startBatch() and endBatch(), and are owned by the history
 * from then on. The two templates pair a state change with its reversal in a destructor, so an
 * early return or an exception in the callback cannot leave a batch open or the replay flag set.
 */
#pragma once

#include "core/page/history_change.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// A page's bounded, linear undo history with nested batches.
class HistoryManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_MAX_LENGTH = 50;

    struct Stats
    {
        int totalChanges = 0;
        int undoableChanges = 0;
        int redoableChanges = 0;
        int maxLength = 0;
    };

    explicit HistoryManager(int maxLength = DEFAULT_MAX_LENGTH, QObject *parent = nullptr);

    void saveChange(HistoryChangePtr change);

    void startBatch(const QString &description = QStringLiteral("history.batchOperation"));
    void endBatch();
    bool isInBatch() const { return !m_batchStack.empty(); }
    // The innermost open batch, or nullptr; the history still owns it.
    const CompositeChange *currentBatch() const;

    // Runs `fn` inside a batch that is closed whatever `fn` does.
    template<typename Fn>
    decltype(auto) withBatch(const QString &description, Fn &&fn)
    {
        startBatch(description);
        struct Closer
        {
            // The destructor runs after the value of fn() has been produced, so the batch is
            // closed before the caller goes on.
            HistoryManager *m;
            ~Closer() { m->endBatch(); }
        } closer{this};
        return fn();
    }

    // The replayed entry, or nullptr when there was nothing to replay.
    const HistoryChange *undo();
    const HistoryChange *redo();
    bool canUndo() const { return m_currentIndex >= 0; }
    bool canRedo() const { return m_currentIndex < int(m_changes.size()) - 1; }
    void jumpTo(int targetIndex);

    void clearHistory();

    int currentIndex() const { return m_currentIndex; }
    int historyLength() const { return int(m_changes.size()); }
    // Oldest first, undone entries included. The pointers stay owned by the history and dangle
    // once their entry is dropped or merged away.
    std::vector<const HistoryChange *> historyChanges() const;
    std::optional<QString> undoDescription() const;
    std::optional<QString> redoDescription() const;

    void setMaxHistoryLength(int length);
    int maxHistoryLength() const { return m_maxLength; }
    Stats stats() const;

    bool isReplaying() const { return m_replaying; }
    template<typename Fn>
    decltype(auto) withReplaying(Fn &&fn)
    {
        struct Restore
        {
            // A reference to the live flag beside a copy of its old value: a nested call puts back
            // true, and only the outermost one returns it to false.
            bool &flag;
            bool saved;
            ~Restore() { flag = saved; }
        } restore{m_replaying, m_replaying};
        m_replaying = true;
        return fn();
    }

signals:
    // After every change of the list or the cursor (history panel).
    void changed();

private:
    void record(HistoryChangePtr change);

    std::vector<HistoryChangePtr> m_changes;
    // Innermost batch at the back.
    std::vector<std::unique_ptr<CompositeChange>> m_batchStack;
    // Index of the last applied entry, -1 when none is applied; entries above it can be redone.
    // Code that erases entries must keep it below the size of the list.
    int m_currentIndex = -1;
    int m_maxLength;
    bool m_replaying = false;
};

} // namespace velmora
