/*
 * Exercises the assembled workspace through its public entry points: closing, saving, following
 * links, dropping, and the menu and toolbar actions. Answers for the dialogs are set before the
 * action that asks for them, and the recorded questions and saved page names are checked
 * afterwards. Work that goes through the server finishes later, so those tests wait with
 * waitUntil() or waitForSaves() before they look at the result. The other actions are checked
 * directly after the call.
 */
#include "workspace_fixture.h"

#include "editor/workspace/canvas_zoom.h"

#include "editor/canvas/canvas_widget.h"
#include "editor/properties/property_panel.h"
#include "editor/workspace/editor_header.h"
#include "editor/workspace/editor_toolbar.h"
#include "editor/workspace/library_drop.h"
#include "editor/workspace/page_tab_actions.h"
#include "editor/workspace/page_tab_bar.h"
#include "editor/workspace/side_panel.h"

#include <QAction>
#include <QMenu>

namespace velmora::testing {
namespace {

// The page is edited and then left through the store, which asks no question on the way. Closing
// the window must therefore look at all pages and not just the one on show.
TEST_F(WorkspaceTest, ClosingTheWindowChoosingSaveSavesTheEditedPageThatIsNoLongerShown)
{
    BasePage *a = page("A");
    a->moveGraphic("r1", 100, 100);
    workspace->store().setCurrentPage("id-B");
    // Waiting until "B" has been read makes sure the close starts with "B" as a loaded page.
    ASSERT_TRUE(waitUntil([&] { return !workspace->document().isLazy("id-B"); }));

    dialogs.saveChoice = SaveChoice::Save;
    bool closed = false;
    // The callback reports that closing may go on. With a save pending it can come later, hence
    // the wait below.
    workspace->requestClose([&] { closed = true; });
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(savedNames(), QStringList{"A"});
    EXPECT_FALSE(a->isDirty());
}

// With nothing to save the callback runs before requestClose() returns, so there is no wait here.
TEST_F(WorkspaceTest, ClosingTheWindowWithNothingUnsavedAsksNothing)
{
    bool closed = false;
    workspace->requestClose([&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(WorkspaceTest, TheCloseQuestionDecidesWhatHappensToADirtyTab)
{
    struct Case
    {
        SaveChoice choice;
        bool tabClosed;
        QStringList saved;
    } cases[] = {
        {SaveChoice::Cancel, false, {}},
        {SaveChoice::Discard, true, {}},
        {SaveChoice::Save, true, {"A"}},
    };
    for (const Case &c : cases) {
        // A new workspace per case brings back the tab and an unedited page that the case before
        // may have closed or changed.
        openWorkspace();
        // The list of saves is compared from this mark on, so a case sees just its own: nothing
        // for Cancel and Discard, "A" for Save.
        const qsizetype savedBefore = savedNames().size();
        page("A")->moveGraphic("r1", 50, 50);
        dialogs.saveChoice = c.choice;
        workspace->closePageTab("id-A");
        waitForSaves();
        // indexOfPage() is negative when the page has no tab, which turns the index into the
        // expected yes or no.
        EXPECT_EQ(workspace->tabBar().indexOfPage("id-A") < 0, c.tabClosed) << int(c.choice);
        EXPECT_EQ(savedNames().mid(savedBefore), c.saved) << int(c.choice);
    }
}

TEST_F(WorkspaceTest, ASaveTheServerRefusesLeavesThePageDirtyAndALaterSaveSucceeds)
{
    page("A")->moveGraphic("r1", 70, 70);
    // The test server answers saves with this status until it is changed, so the same page can
    // fail first and succeed later.
    saveStatus = 500;
    workspace->save();
    ASSERT_TRUE(waitUntil([&] { return workspace->document().saveStatus() == ProjectDocument::SaveStatus::Error; }));
    EXPECT_EQ(workspace->statusText(), msg("editor.saveFailedRetry"));
    EXPECT_TRUE(page("A")->isDirty());
    // An unsaved page carries a mark in its tab text, so the text differs from the bare name.
    EXPECT_NE(workspace->tabBar().tabText(workspace->tabBar().indexOfPage("id-A")), "A")
        << "the tab still shows the mark";

    saveStatus = 200;
    // The second save goes over the event bus instead of save(), which checks that route as well.
    workspace->bus().emitEvent("save-page");
    ASSERT_TRUE(waitUntil([&] { return workspace->document().saveStatus() == ProjectDocument::SaveStatus::Success; }));
    EXPECT_FALSE(page("A")->isDirty());
    EXPECT_EQ(workspace->statusText(), msg("editor.saveSuccess"));
}

TEST_F(WorkspaceTest, ALinkOpensItsPageAndSelectsItsGraphicByIdOrName)
{
    // Collapsed beforehand, so that the panel found open later was opened by the link.
    workspace->rightPanel().setCollapsed(true);
    // "B" is still to be read from the server when the link arrives.
    workspace->followLink({"B", "r1"});
    // The selection can be made once the page has arrived, so waiting for it covers both the
    // loading and the selecting.
    ASSERT_TRUE(waitUntil([&] { return selectedIds("B") == QStringList{"r1"}; }));
    EXPECT_EQ(workspace->store().currentPageId(), "id-B");
    EXPECT_FALSE(workspace->rightPanel().isCollapsed());
    EXPECT_EQ(workspace->propertyPanel().currentTab(), PropertyTabKind::Style);

    // The second link uses a graphic's name in place of its id. Page "A" is already in memory, so
    // its effects are checked without waiting.
    ASSERT_TRUE(page("A")->updateGraphic("r1", {{"config", QJsonObject{{"name", "Tank 1"}}}}));
    workspace->followLink({"A", "Tank 1"});
    EXPECT_EQ(workspace->store().currentPageId(), "id-A");
    EXPECT_EQ(selectedIds("A"), QStringList{"r1"});

    // A link to nothing changes nothing.
    workspace->followLink({"No such page", "r1"});
    EXPECT_EQ(workspace->store().currentPageId(), "id-A");
}

TEST_F(WorkspaceTest, DropOnTheCanvasAddsTheGraphicToTheCurrentPage)
{
    BasePage *a = page("A");
    // dropAt() takes widget coordinates, so the point is measured from where the page's corner
    // lies in the canvas widget.
    const QRectF pageRect = workspace->canvas().pageRectInWidget();
    const QString id = workspace->dropAt(QStringLiteral("label"), pageRect.topLeft() + QPointF(200, 100));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_NE(a->findGraphicById(id), nullptr);
    // The dropped graphic replaces the earlier selection, ready to be edited.
    EXPECT_EQ(selectedIds("A"), QStringList{id});
}

TEST_F(WorkspaceTest, TheComponentMenuAddsTheChosenTypeToTheVisiblePage)
{
    QMenu *general = workspace->header().menu("general");
    ASSERT_NE(general, nullptr);
    QAction *labelEntry = nullptr;
    // The menu has two levels: categories that open a submenu, and the component types inside
    // them. Entries without a submenu are passed over.
    for (QAction *category : general->actions())
        if (category->menu())
            for (QAction *item : category->menu()->actions())
                if (item->text() == "label")
                    labelEntry = item;
    ASSERT_NE(labelEntry, nullptr);
    const size_t before = page("A")->graphics().size();
    labelEntry->trigger();
    EXPECT_EQ(page("A")->graphics().size(), before + 1);
    EXPECT_EQ(selectedIds("A").size(), 1);
}

TEST_F(WorkspaceTest, UndoAndRedoFromTheToolbarAndThePageMenuActOnTheCurrentPage)
{
    BasePage *a = page("A");
    a->moveGraphic("r1", 300, 300);
    workspace->toolbar().action("undo")->trigger();
    EXPECT_EQ(a->findGraphicById("r1")->getPosition(), QPointF(10, 20));
    // The header can offer redo in more than one place. There is one undone step, so the first
    // trigger restores (300, 300) and further ones find nothing left to redo.
    for (QAction *redo : workspace->header().actionsFor("redo"))
        redo->trigger();
    EXPECT_EQ(a->findGraphicById("r1")->getPosition(), QPointF(300, 300));
}

TEST_F(WorkspaceTest, GridAndSnapButtonsFollowTheCanvasSettings)
{
    QAction *snap = workspace->toolbar().action("snap");
    ASSERT_TRUE(snap->isEnabled());
    EXPECT_TRUE(snap->isChecked()) << "snapping is on by default";
    // The trigger has to change the stored setting, and the button's check mark has to follow that
    // setting.
    snap->trigger();
    EXPECT_FALSE(config->canvas().value("snapToGrid").toBool());
    EXPECT_FALSE(snap->isChecked());
    // Without snapping a drop lands where the pointer is, its corner up and left of it.
    const QPointF topLeft = workspace->canvas().pageRectInWidget().topLeft();
    // With the offset of (50, 25) seen in the library drop tests, the corner lands on (83, 52),
    // which a grid of 10 or 20 would not allow.
    const QString id = workspace->dropAt("rect", topLeft + QPointF(133, 77));
    EXPECT_EQ(page("A")->findGraphicById(id)->getPosition(), QPointF(133, 77) - DROP_OFFSET);

    workspace->toolbar().action("grid")->trigger();
    EXPECT_FALSE(config->canvas().value("grid").toBool());
    EXPECT_FALSE(workspace->toolbar().action("grid")->isChecked());
}

TEST_F(WorkspaceTest, FitToWindowZoomsThePageIntoTheVisibleArea)
{
    // The canvas's parent gets its real size by being shown, and the fit is computed from that
    // size.
    workspace->show();
    workspace->zoom().fitToWindow();
    const QRectF shown = workspace->canvas().pageRectInWidget();
    EXPECT_LE(shown.width(), workspace->canvas().parentWidget()->width());
    EXPECT_LE(shown.height(), workspace->canvas().parentWidget()->height());
    // The upper limits alone would also hold for a tiny page, so the width must fill more than
    // half of the area too.
    EXPECT_GT(shown.width(), 0.5 * workspace->canvas().parentWidget()->width());
}

} // namespace
} // namespace velmora::testing
