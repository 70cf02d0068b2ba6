#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace velmora {

// One reversible entry of a page's undo history. Records change the page through
// its own operations with recording off; the manager also suppresses recording
// while they replay.
class HistoryChange
{
public:
    virtual ~HistoryChange() = default;

    // "add", "remove", "update", "transform" or "batch".
    virtual QString type() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
    // A message key ("history.addGraphic") or a fixed text shown as it is.
    virtual QString description() const = 0;

    virtual int changeCount() const { return 1; }
    virtual bool isEmpty() const { return false; }

    // Consecutive steps of one gesture fold into one entry: a record that
    // returns the same non-negative id as the previous one may absorb it.
    virtual int mergeId() const { return -1; }
    virtual bool mergeWith(const HistoryChange &next) { return false; }
    // True when the record, after merging, changes nothing any more.
    virtual bool isNoOp() const { return false; }
};

using HistoryChangePtr = std::unique_ptr<HistoryChange>;

// Several records undone and redone as one entry.
class CompositeChange final : public HistoryChange
{
public:
    explicit CompositeChange(QString description);

    QString type() const override { return QStringLiteral("batch"); }
    void undo() override;
    void redo() override;
    QString description() const override { return m_description; }
    int changeCount() const override { return int(m_children.size()); }
    bool isEmpty() const override { return m_children.empty(); }
    bool isNoOp() const override;

    // Appends, or folds the record into the last child when they merge.
    void addChange(HistoryChangePtr change);
    const std::vector<HistoryChangePtr> &children() const { return m_children; }

private:
    QString m_description;
    std::vector<HistoryChangePtr> m_children;
};

// Folds `change` into `last` when both belong to the same gesture. Answers true
// when it was absorbed; `dropLast` tells that the merged record became a no-op.
bool mergeInto(HistoryChange &last, const HistoryChange &change, bool &dropLast);

} // namespace velmora
