/*
 * Drives the editor with synthetic key events and checks the page model behind it. SetUp leaves
 * the window active with the focus on the canvas, and press() sends its keys to whatever widget
 * holds the focus at that moment, so a test redirects its keys by moving the focus. Results are
 * read straight from page "A": positions through at(), the number of graphics through count(),
 * history growth through entries() and the selection through edit(). Keys are delivered
 * synchronously, so checks can follow a press without waiting.
 */
#include "workspace_fixture.h"

#include "core/page/group_manager.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/workspace/page_tab_bar.h"
#include "stores/graphic_store.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace velmora::testing {
namespace {

// The editor shown and active, the focus on its canvas, page "A" holding "r1"
// at (10, 20) and "r2" at (100, 100), with r1 selected.
class EditorShortcutsTest : public WorkspaceTest
{
protected:
    // Showing and activating the window must come before setFocus(), because
    // QApplication::focusWidget() reports a widget of the active window. The baseline is taken
    // last, so whatever the setup itself records in the history is not counted.
    void SetUp() override
    {
        WorkspaceTest::SetUp();
        workspace->show();
        QApplication::setActiveWindow(workspace.get());
        // The id is generated, so it has to be kept here. Selecting r1 comes after the add, which
        // fixes the starting selection whatever adding a graphic does to it.
        r2 = workspace->session().graphics().addGraphic("rect", 100, 100, 30, 30).value()->id();
        edit().selectGraphic("r1");
        workspace->canvas().setFocus();
        baseline = entries();
    }

    // The edit state holds the selection of page "A". It is dereferenced unchecked, so the page
    // must have one.
    PageEditState &edit() { return *workspace->session().selections().of(page("A")); }
    // The graphic must still exist, since the lookup result is dereferenced unchecked. Use count()
    // after a deletion instead.
    QPointF at(const QString &id) { return page("A")->findGraphicById(id)->getPosition(); }
    int entries() { return page("A")->historyManager().historyLength(); }
    size_t count() { return page("A")->graphics().size(); }

    // As the platform delivers a key: the shortcut override first, then the press, at the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A failed assertion here leaves press() but not the calling test, which then goes on
        // without the key having been sent.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        // Qt passes an unaccepted key event on from the focus widget to its parents. Starting from
        // ignored lets a key that the focus widget does not claim travel up to the workspace
        // around it.
        override.ignore();
        QApplication::sendEvent(focus, &override);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        down.ignore();
        QApplication::sendEvent(focus, &down);
    }

    QString r2;
    // Tests compare entries() with this value, so they depend on the growth and not on the
    // absolute length.
    int baseline = 0;
};

// The cases build on each other. From (10, 20) r1 goes to (11, 20), (11, 19), (1, 19) and (1, 29):
// a plain arrow moves by 1, Shift by 10.
TEST_F(EditorShortcutsTest, ArrowKeysMoveTheSelectionOneUndoableStepAtATime)
{
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QPointF offset;
    } cases[] = {{Qt::Key_Right, Qt::NoModifier, {1, 0}},
                 {Qt::Key_Up, Qt::NoModifier, {0, -1}},
                 {Qt::Key_Left, Qt::ShiftModifier, {-10, 0}},
                 {Qt::Key_Down, Qt::ShiftModifier, {0, 10}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const QPointF before = at("r1");
        press(c.key, c.modifiers);
        EXPECT_EQ(at("r1"), before + c.offset);
    }
    // Four presses make four entries, so a run of nudges is not merged into one.
    EXPECT_EQ(entries(), baseline + 4);
    EXPECT_TRUE(page("A")->isDirty());
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    // Two undos take back the two Shift moves. The two redo keys below then each bring one back,
    // through (1, 19) to (1, 29).
    EXPECT_EQ(at("r1"), QPointF(11, 19));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(at("r1"), QPointF(1, 29));
}

// A mixed selection is moved in part: r2 goes from 100 to 110 while the locked r1 stays, so one
// locked member does not block the rest.
TEST_F(EditorShortcutsTest, LockedGraphicsStayWhereTheyAre)
{
    page("A")->setGraphicLocked("r1", true);
    edit().selectMultipleGraphics({"r1", r2});
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(at("r1"), QPointF(10, 20));
    EXPECT_EQ(at(r2), QPointF(110, 100));
}

TEST_F(EditorShortcutsTest, SelectAllDeleteAndUndoBringEverythingBack)
{
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit().selectedGraphicIds().size(), 2);
    press(Qt::Key_Delete);
    EXPECT_EQ(count(), 0u);
    // One undo is enough for both graphics, so deleting a selection is a single history entry.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(count(), 2u);
    press(Qt::Key_Escape);
    EXPECT_TRUE(edit().selectedGraphicIds().isEmpty());
}

TEST_F(EditorShortcutsTest, CopyPasteAndDuplicateMakeFreshGraphicsOffsetByTwenty)
{
    press(Qt::Key_C, Qt::ControlModifier);
    press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(count(), 3u);
    // The pasted graphic becomes the selection, which is how its new id is found and what Ctrl+D
    // duplicates next. Positions therefore add up: (10, 20), then (30, 40), then (50, 60).
    const QString pasted = edit().selectedGraphicId();
    EXPECT_NE(pasted, "r1");
    EXPECT_EQ(at(pasted), QPointF(30, 40));
    press(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(at(edit().selectedGraphicId()), QPointF(50, 60));
}

TEST_F(EditorShortcutsTest, GroupUngroupAndRestack)
{
    edit().selectMultipleGraphics({"r1", r2});
    press(Qt::Key_G, Qt::ControlModifier);
    const QString group = page("A")->groupManager().getGroupForGraphic("r1");
    ASSERT_FALSE(group.isEmpty());
    EXPECT_EQ(page("A")->groupManager().getGroupForGraphic(r2), group);
    press(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(page("A")->groupManager().getGroupForGraphic("r1").isEmpty());

    // With r1 alone selected, the last place in the sorted list can be checked for it. The
    // shortcut shares the Up key with nudging, so the position is checked as well.
    edit().selectGraphic("r1");
    const QPointF before = at("r1");
    press(Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page("A")->getSortedGraphics().back()->id(), "r1");
    EXPECT_EQ(at("r1"), before) << "a layer shortcut moves nothing";
}

TEST_F(EditorShortcutsTest, KeysTypedInATextFieldLeaveThePageAlone)
{
    auto *field = workspace->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // If the field had not taken the focus, the keys below would go elsewhere and the test would
    // prove nothing about text fields.
    ASSERT_EQ(QApplication::focusWidget(), field);
    for (const auto &[key, modifiers] :
         std::initializer_list<std::pair<int, Qt::KeyboardModifiers>>{{Qt::Key_Delete, Qt::NoModifier},
                                                                      {Qt::Key_Backspace, Qt::NoModifier},
                                                                      {Qt::Key_Left, Qt::NoModifier},
                                                                      {Qt::Key_A, Qt::ControlModifier},
                                                                      {Qt::Key_Z, Qt::ControlModifier},
                                                                      {Qt::Key_V, Qt::ControlModifier}})
        press(key, modifiers);
    // Ctrl+A would have selected both graphics, Delete would have removed r1, and Ctrl+Z or Ctrl+V
    // would have changed the page. All four checks together rule these out.
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(at("r1"), QPointF(10, 20));
    EXPECT_EQ(edit().selectedGraphicIds(), QStringList{"r1"});
    EXPECT_EQ(entries(), baseline);
}

// r1 is still selected when the focus moves to the tab bar, so Delete has something it could
// remove.
TEST_F(EditorShortcutsTest, DeleteActsOnlyWhileTheCanvasHasTheFocus)
{
    workspace->tabBar().setFocus();
    press(Qt::Key_Delete);
    EXPECT_EQ(count(), 2u);
}

TEST_F(EditorShortcutsTest, AReboundShortcutFiresOnItsNewKeyOnly)
{
    // The update names just the key, and Ctrl+K fires afterwards, so the modifier of the old
    // binding is kept.
    ASSERT_TRUE(config->updateShortcut("selectAll", {{"key", "k"}}).ok());
    press(Qt::Key_A, Qt::ControlModifier);
    // The old key must leave the selection at r1 alone. Otherwise the two selected graphics after
    // Ctrl+K could have come from Ctrl+A.
    EXPECT_EQ(edit().selectedGraphicIds(), QStringList{"r1"});
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(edit().selectedGraphicIds().size(), 2);
}

} // namespace
} // namespace velmora::testing
