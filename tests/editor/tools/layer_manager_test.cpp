/*
 * Checks the operations behind the layer list: locking, hiding, removing, renaming, grouping,
 * selecting and restacking. A LayerManager works on the fixture's edit object, and the results are
 * read back from the page, the selection and the history. Many of the checks count history
 * entries, because an operation that changes nothing must not leave one.
 */
#include "tools_fixture.h"

#include "editor/tools/layers/layer_manager.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ToolsFixture;

class LayerManagerTest : public ::testing::Test, public ToolsFixture
{
protected:
    // The fixture base is constructed before this member, so the edit object already exists here.
    LayerManager layers{*edit};

    LayerManagerTest()
    {
        for (const char *id : {"a", "b", "c", "d"})
            at(QLatin1String(id), 0, 0);
        // Settles the stacking as a, b, c, d from bottom to top, and the history is cleared
        // afterwards so that setup does not show in the counts.
        page->normalizeZIndex();
        page->historyManager().clearHistory();
    }
    bool locked(const char *id) const { return page->findGraphicById(QLatin1String(id))->getLocked(); }
    bool visible(const char *id) const { return page->findGraphicById(QLatin1String(id))->getVisible(); }
};

TEST_F(LayerManagerTest, AllTogglesUnlockWhenAnyIsLockedElseLockEachAsItsOwnEntry)
{
    page->setGraphicLocked("b", true);
    const int start = entries();
    layers.toggleAllLocked();
    for (const char *id : {"a", "b", "c", "d"})
        EXPECT_FALSE(locked(id)) << id;
    EXPECT_EQ(entries(), start + 1) << "only b changed";
    layers.toggleAllLocked();
    for (const char *id : {"a", "b", "c", "d"})
        EXPECT_TRUE(locked(id)) << id;
    // One entry for unlocking b and four for locking each graphic makes five.
    EXPECT_EQ(entries(), start + 5);

    page->setGraphicVisible("c", false);
    layers.toggleAllVisible();
    EXPECT_TRUE(visible("c"));
    // Everything is visible at this point, so the toggle now hides all four.
    layers.toggleAllVisible();
    EXPECT_FALSE(visible("a"));
}

TEST_F(LayerManagerTest, RemovingARowSelectsTheGraphicNowInItsPlace)
{
    // The steps build on one another. Removing b from a, b, c, d moves c into its place. Removing
    // d, the last row, falls back to c. Removing a leaves c, and removing c leaves nothing to
    // select.
    const struct
    {
        const char *removed;
        const char *selectedAfter;
    } steps[] = {
        {"b", "c"},
        {"d", "c"},
        {"a", "c"},
        {"c", ""},
    };
    for (const auto &step : steps) {
        layers.removeAndSelectNext(QLatin1String(step.removed));
        EXPECT_FALSE(page->findGraphicById(QLatin1String(step.removed))) << step.removed;
        EXPECT_EQ(edit->selectedGraphicId(), QLatin1String(step.selectedAfter)) << step.removed;
    }
    // Takes back just the latest removal, which was c.
    page->undo();
    EXPECT_TRUE(page->findGraphicById("c"));
}

TEST_F(LayerManagerTest, RenameIsOneEntryAndBlankNamesAreRefused)
{
    const QString original = layers.nameOf("a");
    EXPECT_TRUE(layers.rename("a", QStringLiteral("Feed pump")));
    EXPECT_EQ(layers.nameOf("a"), QStringLiteral("Feed pump"));
    EXPECT_FALSE(layers.rename("a", QStringLiteral("  ")));
    EXPECT_FALSE(layers.rename("missing", QStringLiteral("x")));
    // The blank name and the missing id add nothing to the single successful rename.
    EXPECT_EQ(entries(), 1);
    page->undo();
    EXPECT_EQ(layers.nameOf("a"), original);
}

TEST_F(LayerManagerTest, GroupRowsLockHideRenameAndDissolveThroughThePage)
{
    edit->selectMultipleGraphics({"b", "c"});
    const std::optional<QString> group = layers.groupSelection();
    ASSERT_TRUE(group.has_value());
    EXPECT_EQ(layers.listedGraphicIds(), QStringList({"b", "c", "a", "d"})) << "the group first, then loose graphics";
    EXPECT_EQ(layers.listedGraphicIds(QStringLiteral("RECT")).size(), 4);

    layers.toggleGroupLocked(*group);
    EXPECT_TRUE(locked("b") && locked("c") && !locked("a"));
    layers.toggleGroupVisible(*group);
    EXPECT_FALSE(visible("b"));
    EXPECT_TRUE(layers.renameGroup(*group, QStringLiteral("Pumps")));
    layers.dissolveGroup(*group);
    EXPECT_FALSE(page->groupManager().isGroup(*group));
    EXPECT_EQ(page->graphics().size(), 4u) << "the graphics stay";
    // Reverts only the dissolving, so the group returns under the same id and with the name it was
    // given before.
    page->undo();
    EXPECT_EQ(page->groupManager().getGroup(*group)->value("name").toString(), QStringLiteral("Pumps"));
}

TEST_F(LayerManagerTest, RowClicksSelectWidenToTheGroupAndToggleWithCtrl)
{
    page->groupGraphics({"a", "b"});
    layers.clickRow("a", false);
    EXPECT_EQ(edit->selectedGraphicIds(), QStringList({"a", "b"}));
    // A Ctrl click adds a loose row, but on a group member it toggles that graphic alone: removing
    // a leaves b selected.
    layers.clickRow("d", true);
    EXPECT_EQ(edit->selectedGraphicIds(), QStringList({"a", "b", "d"}));
    layers.clickRow("a", true);
    EXPECT_EQ(edit->selectedGraphicIds(), QStringList({"b", "d"}));
    EXPECT_FALSE(layers.allSelected(layers.listedGraphicIds()));
    layers.setAllSelected(layers.listedGraphicIds(), true);
    EXPECT_TRUE(layers.allSelected(layers.listedGraphicIds()));
    // An empty list counts as not selected, although no row in it is unselected.
    EXPECT_FALSE(layers.allSelected({}));
}

TEST_F(LayerManagerTest, StackingOperationsAreOneEntryOrNone)
{
    layers.bringToFront("a");
    // The sorted list runs from bottom to top, so back() is the topmost graphic.
    EXPECT_EQ(page->getSortedGraphics().back()->id(), QStringLiteral("a"));
    EXPECT_EQ(entries(), 1);
    layers.bringForward("a");
    EXPECT_EQ(entries(), 1) << "already on top";
    // From a, b, c, d, one step forward gives b, a, c, d and one step back puts a at the bottom
    // again.
    layers.sendToBack("a");
    layers.bringForward("a");
    layers.sendBackward("a");
    EXPECT_EQ(page->getSortedGraphics().front()->id(), QStringLiteral("a"));
    EXPECT_TRUE(layers.dropOnto("a", "c"));
    // Dropping a row onto itself is refused.
    EXPECT_FALSE(layers.dropOnto("a", "a"));
}

} // namespace
} // namespace velmora
