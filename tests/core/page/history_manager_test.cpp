/*
 * Checks an undo history against a plain integer: each recorded step carries the value before and
 * after it, so a test can compare both the history's bookkeeping and the number that replay leaves
 * behind. A step is recorded first and applied by the fixture itself; undo, redo and jumps then
 * move the value through the stored steps. Index -1 is the state before the first entry, and index
 * n the state just after entry n. A second kind of change calls back into the history during
 * replay, to show that nothing gets recorded then.
 */
#include "core/page/history_manager.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Sets one integer; steps of one gesture share a merge id.
class SetValueChange : public HistoryChange
{
public:
    SetValueChange(int &target, int from, int to, int mergeId = -1) :
        m_target(target),
        m_from(from),
        m_to(to),
        m_mergeId(mergeId)
    {
    }
    QString type() const override { return QStringLiteral("update"); }
    void undo() override { m_target = m_from; }
    void redo() override { m_target = m_to; }
    QString description() const override { return QStringLiteral("set %1").arg(m_to); }
    int mergeId() const override { return m_mergeId; }
    // Keeps its own start and takes over the end of the next step, so 1 to 2 followed by 2 to 3
    // becomes 1 to 3. The cast is unchecked, so a merge id may only be shared between changes of
    // this type.
    bool mergeWith(const HistoryChange &next) override
    {
        m_to = static_cast<const SetValueChange &>(next).m_to;
        return true;
    }
    // Becomes true when a merged gesture returns to its start: 4 to 5, then 5 to 4, leaves 4 to 4.
    bool isNoOp() const override { return m_from == m_to; }

private:
    // Held by reference, so the integer must still exist whenever undo or redo runs.
    int &m_target;
    int m_from;
    int m_to;
    int m_mergeId;
};

// Tries to record while it is being replayed, as page operations would.
class ReentrantChange : public HistoryChange
{
public:
    ReentrantChange(HistoryManager &history, int &value) : m_history(history), m_value(value) {}
    QString type() const override { return QStringLiteral("add"); }
    // Leaves the value alone; the only possible effect is an extra entry in the history.
    void undo() override { m_history.saveChange(std::make_unique<SetValueChange>(m_value, 0, 1)); }
    void redo() override { undo(); }
    QString description() const override { return QStringLiteral("reentrant"); }

private:
    HistoryManager &m_history;
    int &m_value;
};

struct Fixture
{
    HistoryManager history;
    int value = 0;

    // The change must be built before the assignment, while value still holds the old number;
    // otherwise both ends would be equal.
    void set(int to, int mergeId = -1)
    {
        history.saveChange(std::make_unique<SetValueChange>(value, value, to, mergeId));
        value = to;
    }
};

TEST(HistoryManager, KeepsOnlyTheNewestEntriesUpToTheLimit)
{
    Fixture f;
    // One more than the limit of 50, which pushes out "set 1". The oldest entry left runs from 1
    // to 2, so going back to -1 stops at 1.
    for (int i = 1; i <= 51; ++i)
        f.set(i);
    EXPECT_EQ(f.history.historyLength(), 50);
    EXPECT_EQ(f.history.currentIndex(), 49);
    EXPECT_EQ(f.history.historyChanges().front()->description(), QStringLiteral("set 2"));
    f.history.jumpTo(-1);
    EXPECT_EQ(f.value, 1) << "the first change is gone for good";
}

TEST(HistoryManager, RecordingAfterUndoDropsTheRedoTail)
{
    Fixture f;
    f.set(1);
    f.set(2);
    f.set(3);
    f.history.undo();
    f.history.undo();
    EXPECT_EQ(f.value, 1);
    // The cursor stands on "set 1" here, so the entries for 2 and 3 give way to a single 1 to 7.
    f.set(7);
    EXPECT_FALSE(f.history.canRedo());
    EXPECT_EQ(f.history.historyLength(), 2);
    f.history.undo();
    EXPECT_EQ(f.value, 1);
}

TEST(HistoryManager, UndoAndRedoAtTheEndsReplayNothing)
{
    Fixture f;
    EXPECT_EQ(f.history.undo(), nullptr);
    f.set(1);
    EXPECT_EQ(f.history.redo(), nullptr);
    EXPECT_NE(f.history.undo(), nullptr);
    EXPECT_EQ(f.history.undo(), nullptr);
    EXPECT_EQ(f.history.redo()->description(), QStringLiteral("set 1"));
    EXPECT_EQ(f.value, 1);
}

TEST(HistoryManager, BatchesBecomeOneEntry)
{
    Fixture f;
    f.history.startBatch(QStringLiteral("empty"));
    f.history.endBatch();
    EXPECT_EQ(f.history.historyLength(), 0) << "an empty batch records nothing";

    f.history.startBatch(QStringLiteral("outer"));
    f.set(1);
    f.history.startBatch(QStringLiteral("inner"));
    f.set(2);
    f.set(3);
    f.history.endBatch();
    EXPECT_TRUE(f.history.isInBatch());
    f.history.endBatch();
    f.history.endBatch(); // unbalanced close does nothing

    ASSERT_EQ(f.history.historyLength(), 1);
    const auto *outer = f.history.historyChanges().front();
    EXPECT_EQ(outer->type(), QStringLiteral("batch"));
    EXPECT_EQ(outer->changeCount(), 2) << "the inner batch is one child";
    // Children must be reverted last to first; undoing the outer set before the inner batch would
    // not end at 0.
    f.history.undo();
    EXPECT_EQ(f.value, 0);
    f.history.redo();
    EXPECT_EQ(f.value, 3);
}

TEST(HistoryManager, WithBatchClosesTheBatch)
{
    Fixture f;
    const int result = f.history.withBatch(QStringLiteral("b"), [&] {
        f.set(4);
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(f.history.isInBatch());
    EXPECT_EQ(f.history.historyLength(), 1);
}

TEST(HistoryManager, JumpClampsItsTarget)
{
    struct Case
    {
        int target;
        int expectedIndex;
        int expectedValue;
    };
    // With three entries the valid range is -1 to 2, so -5 becomes -1 and 6 becomes 2. The last
    // row jumps to the current position.
    const Case cases[] = {{-5, -1, 0}, {1, 1, 2}, {3 + 3, 2, 3}, {2, 2, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "jump to " << c.target);
        Fixture f;
        f.set(1);
        f.set(2);
        f.set(3);
        f.history.jumpTo(c.target);
        EXPECT_EQ(f.history.currentIndex(), c.expectedIndex) << c.target;
        EXPECT_EQ(f.value, c.expectedValue) << c.target;
        EXPECT_EQ(f.history.historyLength(), 3);
    }
}

TEST(HistoryManager, ReplayDoesNotRecord)
{
    Fixture f;
    f.set(5);
    f.history.saveChange(std::make_unique<ReentrantChange>(f.history, f.value));
    f.set(6);
    f.history.undo();
    // This undo runs the reentrant change. Had its save been accepted, the redo tail would be gone
    // and the length would no longer be 3.
    f.history.undo();
    EXPECT_EQ(f.history.historyLength(), 3);
    EXPECT_TRUE(f.history.canRedo());
    // Crosses the reentrant entry by redo, then the next jump crosses it by undo.
    f.history.jumpTo(2);
    f.history.jumpTo(-1);
    EXPECT_EQ(f.history.historyLength(), 3);
    EXPECT_FALSE(f.history.isReplaying());
}

TEST(HistoryManager, LoweringTheLimitDropsTheOldestEntries)
{
    Fixture f;
    for (int i = 1; i <= 30; ++i)
        f.set(i);
    f.history.jumpTo(5);
    // Drops entries 0 to 19, including the one under the cursor at 5, so the index falls to -1 and
    // all ten survivors lie ahead as redo steps.
    f.history.setMaxHistoryLength(10);
    EXPECT_EQ(f.history.historyLength(), 10);
    EXPECT_EQ(f.history.currentIndex(), -1);
    const auto stats = f.history.stats();
    EXPECT_EQ(stats.redoableChanges, 10);
    EXPECT_EQ(stats.maxLength, 10);
}

TEST(HistoryManager, StepsOfOneGestureMergeAndAReturnToTheStartDisappears)
{
    Fixture f;
    f.set(1);
    f.set(2, 7);
    f.set(3, 7);
    f.set(4, 7);
    EXPECT_EQ(f.history.historyLength(), 2);
    f.history.undo();
    EXPECT_EQ(f.value, 1) << "one undo reverts the whole gesture";
    f.history.redo();
    EXPECT_EQ(f.value, 4);

    f.set(5, 8);
    f.set(4, 8);
    EXPECT_EQ(f.history.historyLength(), 2) << "a gesture ending where it started leaves no entry";

    f.set(9, 9);
    f.set(10, 10);
    EXPECT_EQ(f.history.historyLength(), 4) << "different gestures stay apart";
}

TEST(HistoryManager, MergingInsideABatchAndNotIntoUndoneEntries)
{
    Fixture f;
    f.history.startBatch(QStringLiteral("drag"));
    f.set(1, 3);
    f.set(2, 3);
    f.history.endBatch();
    EXPECT_EQ(f.history.historyChanges().front()->changeCount(), 1);

    f.set(3, 4);
    f.history.undo();
    // Same merge id as the undone 2 to 3, yet it is stored as a new 2 to 5 that replaces it.
    f.set(5, 4);
    EXPECT_EQ(f.history.historyLength(), 2);
    f.history.undo();
    EXPECT_EQ(f.value, 2) << "the new gesture did not rewrite the undone one";
}

TEST(HistoryManager, ClearDiscardsEntriesAndOpenBatches)
{
    Fixture f;
    f.set(1);
    f.history.startBatch();
    f.history.clearHistory();
    EXPECT_FALSE(f.history.isInBatch());
    EXPECT_EQ(f.history.currentIndex(), -1);
    EXPECT_FALSE(f.history.undoDescription().has_value());
}

} // namespace
} // namespace velmora
