/*
 * Exercises the layer list from plain functions up to widgets: naming, listing and reordering rows
 * are called directly, then a LayerPanel is driven through its menus, cells, keys and check box.
 * The path is the same in the panel tests: setPage() attaches the panel to the fixture's edit
 * state, the test changes the page or the selection, and the outcome is read back from the page or
 * through rowIndex(). Graphics added behind the panel's back appear only after the event loop
 * runs, so those tests call processEvents() before they look. Name prompts are replaced by
 * callbacks, so no dialog blocks a run.
 */
#include "tools_fixture.h"

#include "editor/tools/panels/group_edit_bar.h"
#include "editor/tools/layers/layer_rows.h"
#include "editor/tools/panels/layer_panel.h"
#include "editor/tools/panels/layer_tree_model.h"
#include "theme/emoji_icon.h"
#include "core/page/page_zorder.h"
#include "core/page/page_groups.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::ToolsFixture;

namespace {

// Google Test builds a new object for each test, so each one starts from the fixture's empty page
// and adds its own graphics.
class LayerPanelTest : public ::testing::Test, public ToolsFixture
{
protected:
    // a, b, c side by side, stacked in that order.
    void threeInARow()
    {
        // The graphics default to 40 units wide and start 50 apart, which leaves gaps of 10 and no
        // overlap. Their stacking order therefore comes from insertion and normalizeZIndex(), not
        // from their positions.
        at("a", 0, 0);
        at("b", 50, 0);
        at("c", 100, 0);
        page_zorder::normalizeZIndex(*page);
    }

    // Reads one level only and does not descend into children, so a nested list has to be passed
    // in by itself, as with rows[0].children.
    static QStringList ids(const std::vector<LayerRow> &rows)
    {
        QStringList out;
        for (const LayerRow &r : rows)
            out << r.id;
        return out;
    }
};

TEST(LayerName, NameThenTypeWithItsTellingProperty)
{
    // The cases follow the order of fallbacks. A name wins, a name of blanks counts as none, then
    // the display name for the type is used, and last the raw type, a space and its telling
    // property, as in "button Start".
    const struct
    {
        const char *type, *name, *prop, *value, *expected;
    } cases[] = {
        {"rect", "Tank 1", "", "", "Tank 1"},
        {"rect", "   ", "", "", "Rect shape"},
        {"button", "", "text", "Start", "button Start"},
        {"image", "", "", "", "image "},
    };
    // An empty result means that the type has no display name. That is what sends the button and
    // image cases on to the raw type.
    const TypeDisplayName display = [](const QString &type) {
        return type == QLatin1String("rect") ? QStringLiteral("Rect shape") : QString();
    };
    for (const auto &c : cases) {
        BaseGraphic g(QLatin1String(c.type));
        g.setProperty(QStringLiteral("config.name"), QLatin1String(c.name));
        if (*c.prop)
            g.setProps(QLatin1String(c.prop), QLatin1String(c.value));
        EXPECT_EQ(layerName(g, display), QLatin1String(c.expected)) << c.type << c.name;
    }
}

TEST_F(LayerPanelTest, TreeListsRootGroupsThenLooseGraphicsBottomUpAndSearchIsFlat)
{
    at("a", 0, 0);
    at("b", 50, 0);
    at("c", 100, 0);
    at("d", 150, 0);
    // The nested groups are written into the page's own record and loaded back, which sets up both
    // levels in one step. Parent and child must agree: "outer" lists "inner" among its children
    // and "inner" names "outer" as its parentId.
    QJsonObject record = page->toJSON();
    record["groups"] = QJsonArray{
        QJsonObject{{"id", "outer"}, {"name", "outer"}, {"children", QJsonArray{"inner", "c"}}},
        QJsonObject{{"id", "inner"}, {"name", "inner"}, {"children", QJsonArray{"a", "b"}}, {"parentId", "outer"}}};
    ASSERT_TRUE(page->fromJSON(record).ok());
    page_zorder::bringToFront(*page, "d");
    // Looked up after fromJSON(), so the name lands on the graphic the page holds now.
    page->findGraphicById("b")->setProperty("config.name", "Pump B");

    // An empty search text gives the tree. "outer" comes first as a root group, "d" follows as the
    // only graphic in no group, and a, b and c are reached through their groups.
    const std::vector<LayerRow> rows = layerRows(*page, {});
    EXPECT_EQ(ids(rows), QStringList({"outer", "d"}));
    EXPECT_EQ(rows[0].descendants, 4) << "inner, its two graphics and c";
    EXPECT_EQ(ids(rows[0].children), QStringList({"inner", "c"}));
    EXPECT_EQ(ids(layerRows(*page, "pump")), QStringList({"b"}));
    // The search ignores case, and the hits come without the groups that hold them.
    EXPECT_EQ(ids(layerRows(*page, "RECT")), QStringList({"a", "b", "c", "d"})) << "type matches too";
}

TEST_F(LayerPanelTest, DropRestacksAboveOrBelowTheTarget)
{
    // With five graphics the ids match the stack positions 0 to 4, so an expected index can be
    // read as the target's position. Dropping g0 on g3 gives 3, the place g0 takes once it has
    // been lifted out, while -1 means that nothing is to move.
    for (int i = 0; i < 5; ++i)
        at(QStringLiteral("g%1").arg(i), i * 10, 0);
    page_zorder::normalizeZIndex(*page);
    const struct
    {
        const char *dragged, *target;
        int expected;
    } cases[] = {
        {"g0", "g3", 3},
        {"g4", "g1", 1},
        {"g2", "g2", -1},
        {"g2", "missing", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reorderIndexForDrop(*page, c.dragged, c.target), c.expected) << c.dragged << c.target;
    // The lock stops g1 from being dragged but not from being displaced: the later drop of g0 on
    // g3 still shifts g1 from position 1 to 0.
    page->setGraphicLocked("g1", true);
    EXPECT_EQ(reorderIndexForDrop(*page, "g1", "g3"), -1) << "locked rows do not move";

    LayerPanel panel;
    panel.setPage(edit.get());
    panel.dropRow("g0", "g3");
    QStringList order;
    for (const GraphicPtr &g : page->getSortedGraphics())
        order << g->id();
    EXPECT_EQ(order, QStringList({"g1", "g2", "g3", "g0", "g4"}));
}

TEST_F(LayerPanelTest, SelectAllSelectsEveryListedGraphic)
{
    for (int i = 0; i < 10; ++i)
        at(QStringLiteral("g%1").arg(i), i * 10, 0);
    LayerPanel panel;
    panel.setPage(edit.get());
    // Found by type without an object name, so a second check box in the panel could change which
    // one this returns.
    auto *selectAll = panel.findChild<QCheckBox *>();
    selectAll->click();
    EXPECT_EQ(edit->selectedGraphicIds().size(), 10);
    // With the whole list selected, the primary is the first graphic in it, g0.
    EXPECT_EQ(edit->selectedGraphicId(), QStringLiteral("g0"));
    EXPECT_TRUE(selectAll->isChecked());
    selectAll->click();
    EXPECT_TRUE(edit->selectedGraphicIds().isEmpty());
    EXPECT_EQ(layerThumbnail(*page->findGraphicById("g0")).size(), QSize(24, 24));
}

// Separators are left out, so a position in the result counts real entries only. The check that
// reads position 6 for "Unlock" depends on this.
QStringList actionTexts(QMenu &menu)
{
    QStringList texts;
    for (QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// The text must match exactly. A null result means no such entry, and the tests use the pointer at
// once, so they ask only for labels the menu is expected to hold.
QAction *actionNamed(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

TEST_F(LayerPanelTest, RowMenuOffersTheLayerActionsAndRunsThemThroughThePage)
{
    threeInARow();
    QStringList prompts;
    // Stands in for the rename prompt: it records the preset it was given and answers with a fixed
    // name. Counting the presets shows that the prompt was opened once.
    LayerPanel panel({}, nullptr, {}, [&](const QString &, const QString &, const QString &preset) {
        prompts << preset;
        return std::optional<QString>(QStringLiteral("Inlet valve"));
    });
    panel.setPage(edit.get());

    edit->selectGraphic("a");
    std::unique_ptr<QMenu> menu = panel.createRowMenu("a");
    EXPECT_EQ(actionTexts(*menu), QStringList({"Duplicate", "Rename", "Bring to Front", "Bring Forward",
                                               "Send Backward", "Send to Back", "Lock", "Hide", "Delete"}));
    actionNamed(*menu, "Rename")->trigger();
    EXPECT_EQ(prompts.size(), 1) << "the prompt is preset with the layer name";
    EXPECT_EQ(page->findGraphicById("a")->config().value("name").toString(), QStringLiteral("Inlet valve"));
    // Read without running the event loop, so a rename has to reach the row straight away.
    EXPECT_EQ(panel.rowIndex("a").data().toString(), QStringLiteral("Inlet valve"));
    actionNamed(*menu, "Bring to Front")->trigger();
    EXPECT_EQ(page->getSortedGraphics().back()->id(), QStringLiteral("a"));
    actionNamed(*menu, "Lock")->trigger();
    EXPECT_TRUE(page->findGraphicById("a")->getLocked());
    // The label is chosen when the menu is built, so a new menu is needed to see "Unlock"; the one
    // in hand was built while the graphic was unlocked.
    EXPECT_EQ(actionTexts(*panel.createRowMenu("a")).at(6), QStringLiteral("Unlock"));

    edit->selectMultipleGraphics({"a", "b"});
    EXPECT_TRUE(actionTexts(*panel.createRowMenu("a")).contains("Group")) << "offered with several selected";
    // The temporary menu lives until the end of the full expression, so its action is still valid
    // while it is triggered.
    actionNamed(*panel.createRowMenu("b"), "Delete")->trigger();
    EXPECT_FALSE(page->findGraphicById("b"));
    EXPECT_FALSE(panel.createRowMenu("b")) << "no menu for a graphic that is gone";
}

TEST_F(LayerPanelTest, GroupRowButtonsLockHideRenameAndDissolve)
{
    at("a", 0, 0);
    at("b", 50, 0);
    const QString group =
        page_groups::groupGraphics(*page, {"a", "b"}, QStringLiteral("Pumps"))->value("id").toString();
    LayerPanel panel({}, nullptr, {}, [](const QString &, const QString &, const QString &) {
        // The blanks around the answer are deliberate input: the row must show the trimmed name,
        // with the folder sign in front and the number of graphics behind.
        return std::optional<QString>(QStringLiteral(" Feed pumps "));
    });
    panel.setPage(edit.get());
    panel.activateRow(group, LayerTreeModel::LockColumn);
    EXPECT_TRUE(page->findGraphicById("a")->getLocked());
    // QIcon has no equality operator, so the cache keys are compared. They match only if
    // emojiIcon() hands out the same shared icon for the same text.
    EXPECT_EQ(panel.rowIndex(group, LayerTreeModel::LockColumn).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              emojiIcon(QStringLiteral("🔒")).cacheKey());
    panel.activateRow(group, LayerTreeModel::VisibleColumn);
    EXPECT_FALSE(page->findGraphicById("b")->getVisible());
    panel.activateRow(group, LayerTreeModel::RenameColumn);
    EXPECT_EQ(panel.rowIndex(group).data().toString(), QStringLiteral("📁 Feed pumps (2)"));

    // Activating the name cell folds the group. The refresh() that follows must keep that state
    // and not open the group again.
    panel.activateRow(group, LayerTreeModel::NameColumn);
    EXPECT_FALSE(panel.tree()->isExpanded(panel.rowIndex(group)));
    panel.refresh();
    EXPECT_FALSE(panel.tree()->isExpanded(panel.rowIndex(group))) << "a collapsed group stays collapsed";

    // Runs only when the environment variable names a directory, and saves a picture of the panel
    // there. It adds "c" and changes the selection, so the checks after it must not depend on
    // either.
    if (const QByteArray dir = qgetenv("VELMORA_SNAPSHOT_DIR"); !dir.isEmpty()) {
        at("c", 100, 0);
        edit->selectMultipleGraphics({"a", "c"});
        panel.refresh();
        panel.resize(380, 360);
        panel.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/layer_panel.png"));
    }
    // On a group row the delete cell removes only the group, and its graphics come back as rows of
    // their own.
    panel.activateRow(group, LayerTreeModel::DeleteColumn);
    EXPECT_FALSE(panel.rowIndex(group).isValid());
    EXPECT_TRUE(panel.rowIndex("a").isValid() && panel.rowIndex("b").isValid()) << "dissolving keeps the graphics";
}

TEST_F(LayerPanelTest, DeleteKeyOnTheTreeRemovesThePrimaryButNotFromTheSearchField)
{
    threeInARow();
    LayerPanel panel;
    panel.setPage(edit.get());
    edit->selectGraphic("b");
    // sendEvent() delivers the key directly, without focus or a visible window. Backspace in the
    // search field edits text, and must not climb to the panel and delete the selected graphic.
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(panel.findChild<QLineEdit *>(), &backspace);
    EXPECT_TRUE(page->findGraphicById("b"));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(panel.tree(), &del);
    EXPECT_FALSE(page->findGraphicById("b"));
    // After the deletion the selection passes to c, the graphic that was stacked just above b.
    EXPECT_EQ(edit->selectedGraphicId(), QStringLiteral("c"));
}

TEST_F(LayerPanelTest, PageEventsRebuildTheTreeOnceTheLoopRuns)
{
    LayerPanel panel;
    panel.setPage(edit.get());
    // The panel is never shown, so isVisible() would be false in either case. isVisibleTo() asks
    // whether the tree would appear along with the panel, which it must not while the page is
    // empty.
    EXPECT_FALSE(panel.tree()->isVisibleTo(&panel));
    for (int i = 0; i < 3; ++i)
        at(QStringLiteral("g%1").arg(i), i * 10, 0);
    QApplication::processEvents();
    EXPECT_TRUE(panel.rowIndex("g2").isValid());
    panel.setPage(nullptr);
    at("late", 0, 0);
    QApplication::processEvents();
    EXPECT_FALSE(panel.rowIndex("late").isValid()) << "a panel showing no page follows no page";
}

// What the model told the view since the last look: resets and the ids of
// the rows it changed.
struct ModelEvents
{
    // Both slots capture this, and the connections end when context is destroyed. A dataChanged
    // signal may span several rows, so the range is unrolled into one id per row, and a row
    // reported twice is listed twice.
    explicit ModelEvents(LayerTreeModel &model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context, [this] { ++resets; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex &first, const QModelIndex &last) {
                             for (int row = first.row(); row <= last.row(); ++row)
                                 changed << first.siblingAtRow(row).data(LayerTreeModel::IdRole).toString();
                         });
    }
    void clear()
    {
        resets = 0;
        changed.clear();
    }
    // Being a QObject, it also makes the struct impossible to copy, which keeps the captured this
    // valid.
    QObject context;
    int resets = 0;
    QStringList changed;
};

TEST_F(LayerPanelTest, PageChangesUpdateOnlyTheRowsTheyConcern)
{
    threeInARow();
    LayerPanel panel;
    panel.setPage(edit.get());
    edit->selectGraphic("a");
    // Attached after setPage() and the first selection, so the signals from the initial filling
    // are not counted.
    ModelEvents events(*panel.model());
    const auto checked = [&](const char *id) {
        return panel.rowIndex(QLatin1String(id)).data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    };

    edit->selectGraphic("b");
    QApplication::processEvents();
    EXPECT_EQ(events.resets, 0);
    // Compared as a set because neither the order nor a repeated signal matters here: a loses its
    // tick, b gains one, and c must not be touched.
    EXPECT_EQ(QSet<QString>(events.changed.begin(), events.changed.end()), QSet<QString>({"a", "b"}));
    EXPECT_TRUE(!checked("a") && checked("b") && !checked("c"));

    events.clear();
    page->moveGraphic("c", 300, 40);
    QApplication::processEvents();
    EXPECT_EQ(events.resets, 0) << "positions are not shown";
    EXPECT_TRUE(events.changed.isEmpty());

    // Two changes to what rows display must produce one signal each, in the order they were made,
    // and no reset.
    ASSERT_TRUE(panel.layers()->rename("c", "Outlet"));
    panel.layers()->toggleVisible("a");
    QApplication::processEvents();
    EXPECT_EQ(events.resets, 0);
    EXPECT_EQ(events.changed, QStringList({"c", "a"}));
    EXPECT_EQ(panel.rowIndex("c").data().toString(), QStringLiteral("Outlet"));
    EXPECT_EQ(panel.rowIndex("a", LayerTreeModel::VisibleColumn).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
              emojiIcon(QStringLiteral("🙈")).cacheKey());

    events.clear();
    // The select-all box follows the selection at once, with no pass through the event loop. Only
    // the structural changes below are held back and merged into a single reset.
    edit->selectMultipleGraphics({"a", "b", "c"});
    EXPECT_TRUE(panel.findChild<QCheckBox *>()->isChecked()) << "every listed graphic selected";
    at("d", 150, 0);
    page_zorder::bringToFront(*page, "a");
    EXPECT_EQ(events.resets, 0) << "new rows wait for the event loop";
    QApplication::processEvents();
    EXPECT_EQ(events.resets, 1) << "one rebuild for a burst of changes";
    EXPECT_EQ(panel.model()->graphicIds(), QStringList({"b", "c", "d", "a"}));
    // Ticks survive the rebuild. The new graphic d is not selected, so the select-all box must
    // clear itself.
    EXPECT_TRUE(checked("c") && !checked("d"));
    EXPECT_FALSE(panel.findChild<QCheckBox *>()->isChecked());
}

TEST_F(LayerPanelTest, GroupEditBarShowsWhileEditingAndLeaves)
{
    at("a", 0, 0);
    at("b", 50, 0);
    const QString group =
        page_groups::groupGraphics(*page, {"a", "b"}, QStringLiteral("Pumps"))->value("id").toString();
    // The bar has no parent and starts hidden, so isHidden() reflects what the bar itself decided.
    // Its button ends the mode in the edit state, and the bar then hides in response.
    GroupEditBar bar;
    bar.setPage(edit.get());
    EXPECT_TRUE(bar.isHidden());
    edit->enterGroupEditMode(group);
    EXPECT_FALSE(bar.isHidden()) << "the bar follows the mode";
    EXPECT_EQ(bar.text(), QStringLiteral("Editing group: Pumps"));
    bar.findChild<QPushButton *>()->click();
    EXPECT_FALSE(edit->groupEditModeActive());
    EXPECT_TRUE(bar.isHidden());
}

} // namespace
