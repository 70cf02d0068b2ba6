/*
 * Tests the page tabs: switching, closing, reordering, renaming, copying, templates and the
 * scrolling strip. Commands go through PageTabActions, which asks its questions through the
 * scripted dialogs, while calls on the store change pages and tabs directly and ask nothing, which
 * makes them handy for setting up. A page and its tab are separate things: closing a tab leaves
 * the page in the store, and several tests depend on that. Commands that need the server are
 * followed by a wait.
 */
#include "workspace_fixture.h"

#include "editor/workspace/page_tab_actions.h"
#include "editor/workspace/page_tab_bar.h"
#include "editor/workspace/page_tab_strip.h"
#include "theme/emoji_icon.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QWheelEvent>

namespace velmora::testing {
namespace {

class PageTabsTest : public WorkspaceTest
{
protected:
    // The names are set in the constructor because GoogleTest runs SetUp() after it, so they are
    // in place when the fixture is set up.
    PageTabsTest() { pageNames = {"A", "B", "C", "D"}; }

    PageTabActions &actions() { return workspace->tabActions(); }
    PageTabBar &tabs() { return workspace->tabBar(); }
    PageStore &store() { return workspace->store(); }

    // The page is loaded first, because the graphic to move is not there before its content has
    // been read.
    void makeDirty(const QString &name)
    {
        loadPage(name);
        page(name)->moveGraphic("r1", 111, 111);
    }

    // Lists the pages as the store holds them, including pages whose tab is closed.
    QStringList order() const
    {
        QStringList names;
        for (const auto &p : workspace->store().pages())
            names << p->name();
        return names;
    }
};

TEST_F(PageTabsTest, SwitchingAwayFromADirtyPageAsksFirst)
{
    struct Case
    {
        SaveChoice choice;
        QString current;
        QStringList saved;
    } cases[] = {
        {SaveChoice::Cancel, "id-A", {}},
        {SaveChoice::Discard, "id-B", {}},
        {SaveChoice::Save, "id-B", {"A"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "save choice " << int(c.choice));
        openWorkspace();
        const qsizetype before = savedNames().size();
        makeDirty("A");
        dialogs.saveChoice = c.choice;
        // Cleared per case, so that the single question counted below belongs to this switch.
        dialogs.asked.clear();
        // The return value tells whether the switch went ahead: false after Cancel, true after
        // Discard and Save.
        EXPECT_EQ(actions().switchTo("id-B"), c.current == "id-B");
        waitForSaves();
        EXPECT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(store().currentPageId(), c.current);
        EXPECT_EQ(savedNames().mid(before), c.saved);
        EXPECT_EQ(page("A")->isDirty(), c.choice != SaveChoice::Save) << "discard keeps the changes in memory";
    }
}

TEST_F(PageTabsTest, ClosingTheOnlyOpenTabIsRefusedEvenWithMorePages)
{
    // Closes three tabs but leaves four pages in the store. The refusal must therefore go by open
    // tabs, not by pages.
    store().closeOtherPages("id-A");
    ASSERT_EQ(tabs().count(), 1);
    workspace->closePageTab("id-A");
    EXPECT_EQ(dialogs.alerts, QStringList{msg("pageTabs.minPageKeep")});
    EXPECT_EQ(tabs().count(), 1);
}

TEST_F(PageTabsTest, CloseOthersCountsDirtyPagesWhoseTabsAreClosedAndSavesThem)
{
    for (const char *name : {"B", "C", "D"})
        makeDirty(name);
    store().setCurrentPage("id-A");
    // Closing through the store asks nothing and leaves "C" and "D" dirty without a tab. "B" is
    // the one other open tab, yet the question has to count 3.
    store().closePage("id-C");
    store().closePage("id-D");
    dialogs.saveChoice = SaveChoice::Save;
    actions().closeOthers("id-A");
    waitForSaves();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked.first(), msg("pageTabs.dirtyCloseOtherWarning").arg(3));
    QStringList saved = savedNames();
    // The saves need not arrive in page order, so the names are sorted before comparing.
    saved.sort();
    EXPECT_EQ(saved, (QStringList{"B", "C", "D"}));
    EXPECT_EQ(tabs().count(), 1);
}

TEST_F(PageTabsTest, CloseRightClosesTheLaterTabsAfterAsking)
{
    makeDirty("D");
    store().setCurrentPage("id-B");
    dialogs.saveChoice = SaveChoice::Discard;
    // "C" and "D" lie to the right of "B", but only "D" is dirty, so the question counts 1. "A"
    // and "B" remain.
    actions().closeRight("id-B");
    EXPECT_EQ(dialogs.asked, QStringList{msg("pageTabs.dirtyCloseRightWarning").arg(1)});
    EXPECT_EQ(tabs().count(), 2);
    EXPECT_EQ(tabs().pageIdAt(1), "id-B");
    EXPECT_TRUE(page("D")->isDirty()) << "closing a tab keeps the page";
}

TEST_F(PageTabsTest, DroppingATabOnAnotherGivesItThatPagesPlace)
{
    store().closePage("id-B");
    store().closePage("id-C");
    ASSERT_EQ(tabs().count(), 2);
    // Just "A" and "D" have tabs, yet the move is made in the full list: "D" takes the place of
    // "A", and the hidden "B" and "C" keep their order behind it. Dropping a tab on itself, as
    // below, changes nothing.
    actions().reorder("id-D", "id-A");
    EXPECT_EQ(order(), (QStringList{"D", "A", "B", "C"}));
    actions().reorder("id-A", "id-A");
    EXPECT_EQ(order(), (QStringList{"D", "A", "B", "C"}));
}

TEST_F(PageTabsTest, ContextMenuListsTheCommandsInOrder)
{
    QMenu menu;
    // The commands are compared by object name, so the check does not depend on the language of
    // the menu texts.
    workspace->tabStrip().fillContextMenu(menu, "id-B");
    QStringList ids;
    for (QAction *action : menu.actions())
        if (!action->isSeparator())
            ids << action->objectName();
    EXPECT_EQ(ids, (QStringList{"rename", "duplicate", "copyGraphics", "moveFirst", "movePrev", "moveNext", "moveLast",
                                "setIcon", "saveAsTemplate", "closeOther", "closeRight", "remove"}));
    EXPECT_TRUE(menu.findChild<QAction *>("saveAsTemplate")->isEnabled());
    // "B" goes to the front, giving B, A, C, D. Moving it one place on restores A, B, C, D.
    menu.findChild<QAction *>("moveFirst")->trigger();
    EXPECT_EQ(order().first(), "B");
    menu.findChild<QAction *>("moveNext")->trigger();
    EXPECT_EQ(order(), (QStringList{"A", "B", "C", "D"}));
}

TEST_F(PageTabsTest, MenuPositionKeepsClearOfTheWindowEdges)
{
    const QRect window(0, 0, 1000, 800);
    EXPECT_EQ(PageTabStrip::menuPosition({100, 100}, window), QPoint(100, 100));
    // QRect's right() and bottom() are 999 and 799 here, one less than the size, so the menu opens
    // at (799, 449). The first point has enough room and is kept.
    EXPECT_EQ(PageTabStrip::menuPosition({990, 790}, window), QPoint(window.right() - 200, window.bottom() - 350));
}

TEST_F(PageTabsTest, CopyGraphicsRefusesTheSamePageAndCopiesOntoAnother)
{
    // The source is the current page, here "A", so naming "A" as the target is refused with an
    // alert.
    actions().copyGraphicsTo("id-A");
    EXPECT_EQ(dialogs.alerts, QStringList{msg("pageTabs.cannotCopyToSelf")});

    actions().copyGraphicsTo("id-C");
    // "C" has to be read from the server before anything can be added. Its own graphic and the
    // copied one make 2.
    ASSERT_TRUE(waitUntil([&] { return page("C")->graphics().size() == 2; }));
    EXPECT_EQ(dialogs.confirmed, QStringList{msg("pageTabs.confirmCopyGraphics").arg("C")});
    EXPECT_TRUE(page("C")->isDirty());
}

TEST_F(PageTabsTest, IconPickerSetsAndClearsTheTabIcon)
{
    // QIcon has no comparison, so icons are compared by cache key. This works as long as
    // emojiIcon() returns the same cached icon for the same emoji.
    const auto tabIcon = [&] { return tabs().tabIcon(tabs().indexOfPage("id-A")).cacheKey(); };
    dialogs.iconAnswer = QStringLiteral("🏭");
    actions().chooseIcon("id-A");
    EXPECT_EQ(dialogs.offeredIcons.size(), 24);
    EXPECT_EQ(dialogs.offeredIcons.first(), "📄");
    EXPECT_EQ(tabIcon(), emojiIcon("🏭").cacheKey());
    EXPECT_TRUE(tabs().tabText(tabs().indexOfPage("id-A")).startsWith("A"));
    // An answer that is set but null removes the icon, and the tab falls back to the page symbol.
    // No answer at all, as after reset(), means the picker was closed.
    dialogs.iconAnswer = QString();
    actions().chooseIcon("id-A");
    EXPECT_EQ(tabIcon(), emojiIcon("📄").cacheKey());
    dialogs.iconAnswer.reset();
    actions().chooseIcon("id-A");
    EXPECT_EQ(tabIcon(), emojiIcon("📄").cacheKey()) << "closing the picker changes nothing";
}

// The cases run one after another on the same page, and the one that renames it must stay last,
// since the earlier ones expect "A". No answer and blank input are dropped silently; a name in use
// gives an error.
TEST_F(PageTabsTest, RenameTrimsAndKeepsNamesUnique)
{
    struct Case
    {
        std::optional<QString> answer;
        QString name;
        int errors;
    } cases[] = {
        {std::nullopt, "A", 0},
        {QString("   "), "A", 0},
        {QString("B"), "A", 1},
        {QString("  Boiler "), "Boiler", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "answer '" << (c.answer ? qPrintable(*c.answer) : "none") << "'");
        dialogs.errors.clear();
        dialogs.promptAnswer = c.answer;
        actions().rename("id-A");
        // Where the name should stay the same, this wait ends at once.
        ASSERT_TRUE(waitUntil([&] { return page("A")->name() == c.name; }));
        EXPECT_EQ(dialogs.errors.size(), c.errors);
    }
}

TEST_F(PageTabsTest, DuplicateAndNewPagesGetFreeNamesAndAreSaved)
{
    // Two requests in a row may both be waiting for "C" to be read. The names must still come out
    // different.
    actions().duplicate("id-C");
    actions().duplicate("id-C");
    ASSERT_TRUE(waitUntil([&] { return store().pages().size() == 6; }));
    EXPECT_EQ(order().mid(4), (QStringList{"C Copy", "C Copy 2"}));
    EXPECT_EQ(store().pages().back()->graphics().size(), 1) << "the copy has the read page's graphics";
    actions().addBlankPage();
    actions().addBlankPage();
    // Four original pages and two copies come first, so the blank pages start at index 6.
    const QStringList added = order().mid(6);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0], msg("editor.page.defaultName"));
    EXPECT_NE(added[1], added[0]);
    EXPECT_EQ(store().currentPageId(), store().pages().back()->id());
    workspace->save();
    waitForSaves();
    // Saving covers the two copies and the two blank pages. The four original pages were not
    // changed and are not sent.
    EXPECT_EQ(savedNames().size(), 4);
}

// "+" opens the template gallery; "save as template" puts a page among its choices.
TEST_F(PageTabsTest, APageSavedAsTemplateMakesNewPagesFromTheGallery)
{
    const size_t before = store().pages().size();
    // No template has been named in the dialogs yet, which acts as closing the gallery without a
    // choice.
    workspace->findChild<QToolButton *>("addPageButton")->click();
    EXPECT_EQ(dialogs.galleriesShown, 1);
    EXPECT_EQ(store().pages().size(), before) << "a closed gallery adds nothing";

    dialogs.promptAnswer = QStringLiteral("Station frame");
    actions().saveAsTemplate("id-B"); // not read yet: its graphics come from the server first
    // Waiting for an error as well lets a failure end the wait at once and show its message in the
    // next check.
    ASSERT_TRUE(waitUntil([&] { return !dialogs.alerts.isEmpty() || !dialogs.errors.isEmpty(); }));
    ASSERT_EQ(dialogs.alerts.size(), 1) << dialogs.errors.join(' ').toStdString();

    struct Case
    {
        const char *templateName;
        double width;
        size_t graphics;
    };
    // The first template is the one just saved from "B", with its single graphic. The second is
    // offered by the gallery without having been saved here.
    for (const Case &c : {Case{"Station frame", 800, 1}, Case{"移动端页面", 375, 2}}) {
        dialogs.templateNamed = QString::fromUtf8(c.templateName);
        actions().addPageFromTemplate();
        const BasePage *made = store().currentPage();
        ASSERT_TRUE(made) << c.templateName;
        EXPECT_EQ(made->property("width").toDouble(), c.width) << c.templateName;
        EXPECT_EQ(made->graphics().size(), c.graphics) << c.templateName;
        // A page made from a template exists in memory first and counts as unsaved.
        EXPECT_TRUE(made->isDirty()) << c.templateName;
    }
    EXPECT_EQ(store().pages().size(), before + 2);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join(' ').toStdString();
}

TEST_F(PageTabsTest, RemoveAsksAndDeletesThePageOnTheServer)
{
    dialogs.confirmAnswer = false;
    actions().remove("id-B");
    EXPECT_NE(page("B"), nullptr);
    dialogs.confirmAnswer = true;
    actions().remove("id-B");
    // The page leaves the store after the server has answered, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return page("B") == nullptr; }));
    EXPECT_EQ(dialogs.confirmed.last(), msg("pageTabs.normalDeleteWarning").arg("B"));
    int deletes = 0;
    for (const RecordedRequest &r : server.requests())
        deletes += r.method == "DELETE" && r.path.endsWith("/B");
    // Exactly one request also shows that the refused attempt before it sent none.
    EXPECT_EQ(deletes, 1);
}

TEST_F(PageTabsTest, CtrlWAnywhereInTheWindowClosesTheCurrentTab)
{
    QAction *closeTab = nullptr;
    // The action is found by its key and its context. The window context makes the key work
    // wherever the focus is within the window, so triggering the action stands in for pressing it.
    for (QAction *action : workspace->actions())
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_W) && action->shortcutContext() == Qt::WindowShortcut)
            closeTab = action;
    ASSERT_NE(closeTab, nullptr);
    store().setCurrentPage("id-C");
    closeTab->trigger();
    // "C" is clean, so its tab closes without a question and its index turns negative.
    EXPECT_LT(tabs().indexOfPage("id-C"), 0);
    EXPECT_EQ(tabs().count(), 3);
}

// The left arrow shows once the position is above 0, the right one while more than a pixel is
// hidden at the end. With 900 in full and 500 visible the end is at 400, so 399 already hides the
// right arrow and 200 shows both.
TEST(PageTabStripArrows, ShowWhileTheStripIsScrolledOrCutOff)
{
    struct Case
    {
        int position, visible, full;
        bool left, right;
    } cases[] = {
        {0, 500, 400, false, false},  {0, 500, 900, false, true},   {200, 500, 900, true, true},
        {400, 500, 900, true, false}, {399, 500, 900, true, false}, // within a pixel of the end counts as the end
    };
    for (const Case &c : cases) {
        const PageTabStrip::Arrows arrows = PageTabStrip::overflowArrows(c.position, c.visible, c.full);
        EXPECT_EQ(arrows.left, c.left) << c.position;
        EXPECT_EQ(arrows.right, c.right) << c.position;
    }
}

TEST_F(PageTabsTest, ArrowsAndWheelScrollTheStripSideways)
{
    // Twenty more tabs make the strip wider than the 900 pixel window, so there is something to
    // scroll.
    for (int i = 0; i < 20; ++i)
        actions().addBlankPage();
    workspace->resize(900, 600);
    workspace->show();
    PageTabStrip &strip = workspace->tabStrip();
    // Without animation a scroll reaches its target at once and can be checked right after the
    // call.
    strip.setScrollAnimationMs(0);
    // Far more than the strip can scroll back; the position stops at 0.
    strip.scrollStrip(-100000);
    EXPECT_EQ(strip.scrollPosition(), 0);
    EXPECT_FALSE(strip.leftArrow()->isVisible());
    EXPECT_TRUE(strip.rightArrow()->isVisible());
    strip.rightArrow()->click();
    EXPECT_EQ(strip.scrollPosition(), PageTabStrip::SCROLL_STEP);
    EXPECT_TRUE(strip.leftArrow()->isVisible());

    struct Wheel
    {
        QPoint angle;
        int position;
    } wheels[] = {{{0, -120}, 240}, {{-60, -120}, 300}, {{0, 120}, 180}};
    // Positions carry on from the arrow click. The second event has both angles, and the
    // horizontal one wins: 240 plus 60 is 300, where the vertical one would give 360. The last
    // turns back by 120 to 180.
    for (const Wheel &w : wheels) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), w.angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip.tabBar(), &event);
        EXPECT_EQ(strip.scrollPosition(), w.position);
    }
}

} // namespace
} // namespace velmora::testing
