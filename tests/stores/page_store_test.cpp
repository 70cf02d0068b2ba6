/*
 * Exercises how PageStore adds, removes, closes, moves, copies, renames and groups pages. Each
 * test starts from a new StoreFixture, whose store already holds the current page "page-1", so
 * counts and numbered names build on that one. Adding or copying a page also makes it current,
 * which several tests rely on to set up the page being closed. Closing takes a page out of the
 * open tabs but keeps it loaded, while removing takes it out of the store.
 */
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::StoreFixture;

TEST(PageStore, StartsWithTheDefaultPage)
{
    StoreFixture f;
    ASSERT_EQ(f.pages->pages().size(), 1u);
    EXPECT_EQ(f.pages->currentPageId(), QStringLiteral("page-1"));
    EXPECT_EQ(f.pages->currentPage()->name(), QStringLiteral("Page1"));
    EXPECT_EQ(f.pages->currentPageScaleFactor(), 1.0);
}

TEST(PageStore, AddedPagesGetDistinctIdsAndNumberedNames)
{
    StoreFixture f; // the clock stands still
    BasePage *second = f.pages->addPage();
    BasePage *third = f.pages->addPage(QStringLiteral("Boiler"));
    // Both pages are made at the same clock reading, so a timestamp alone could not tell their ids
    // apart.
    EXPECT_NE(second->id(), third->id());
    EXPECT_EQ(second->name(), QStringLiteral("Page2"));
    EXPECT_EQ(third->name(), QStringLiteral("Boiler"));
    EXPECT_EQ(third->backgroundColor(), QStringLiteral("#808080"));
    EXPECT_EQ(f.pages->currentPageId(), third->id());
    // The callback given to the store has to report the page that just became current.
    EXPECT_EQ(f.lastPageIds.last(), third->id());
}

TEST(PageStore, RemovingPages)
{
    StoreFixture f;
    EXPECT_FALSE(f.pages->removePage(QStringLiteral("page-1"))) << "the only page stays";
    const QString second = f.pages->addPage()->id();
    // Adding made the second page current. Switching back makes the removal hit the current page,
    // which forces the store to choose a new one.
    f.pages->setCurrentPage(QStringLiteral("page-1"));
    EXPECT_TRUE(f.pages->removePage(QStringLiteral("page-1")));
    EXPECT_EQ(f.pages->currentPageId(), second) << "the new first page becomes current";
    EXPECT_FALSE(f.pages->removePage(QStringLiteral("nope")));
}

TEST(PageStore, ClosingTabs)
{
    StoreFixture f;
    const QString b = f.pages->addPage()->id();
    const QString c = f.pages->addPage()->id();
    // The page c is current because it was added last. With page-1 and b still open, the first in
    // page order is taken, not the neighbour b.
    EXPECT_TRUE(f.pages->closePage(c));
    EXPECT_EQ(f.pages->currentPageId(), QStringLiteral("page-1")) << "the first other open tab";
    EXPECT_TRUE(f.pages->closePage(b));
    EXPECT_FALSE(f.pages->closePage(QStringLiteral("page-1"))) << "the last open tab stays";
    // Both b and c are closed by now, so reopening b gives two open tabs: page-1 and b.
    f.pages->setCurrentPage(b);
    EXPECT_EQ(f.pages->openPages().size(), 2u) << "showing a closed page reopens its tab";
    // The page to keep is itself closed here, so the call has to open c as well as close page-1
    // and b.
    f.pages->closeOtherPages(c);
    EXPECT_EQ(f.pages->openPages().size(), 1u);
    EXPECT_EQ(f.pages->currentPageId(), c);
    EXPECT_EQ(f.pages->pages().size(), 3u) << "closing never unloads";
}

TEST(PageStore, CloseRightMovesTheCurrentTabOffClosedOnes)
{
    StoreFixture f;
    const QString b = f.pages->addPage()->id();
    const QString c = f.pages->addPage()->id();
    // The current page is c, one of the two being closed, so the selection of tabs has to fall
    // back to page-1.
    f.pages->closeRightPages(QStringLiteral("page-1"));
    EXPECT_EQ(f.pages->closedPageIds(), (QStringList{b, c}));
    EXPECT_EQ(f.pages->currentPageId(), QStringLiteral("page-1"));
}

TEST(PageStore, NameDuplicatesAreCheckedPerFolder)
{
    StoreFixture f;
    const QJsonObject folder = f.pages->addPageGroup(QStringLiteral("Area A"));
    const QString folderId = folder.value(QStringLiteral("id")).toString();
    f.pages->addPage(QStringLiteral("Pumps"), folderId);
    EXPECT_TRUE(f.pages->isPageNameDuplicate(QStringLiteral("Pumps"), folderId));
    // Without a folder id the check covers ungrouped pages, where only Page1 is at this point.
    EXPECT_FALSE(f.pages->isPageNameDuplicate(QStringLiteral("Pumps"))) << "another folder";
    EXPECT_TRUE(f.pages->isPageNameDuplicate(QStringLiteral("Page1")));
    // Removing the folder keeps its page. "Pumps" moves among the ungrouped ones, so the same
    // check now finds it.
    f.pages->removePageGroup(folderId);
    EXPECT_TRUE(f.pages->isPageNameDuplicate(QStringLiteral("Pumps"))) << "its pages are ungrouped now";
}

TEST(PageStore, MovingPages)
{
    struct Case
    {
        const char *where;
        int index;
        // Old positions in their new order: {1, 2, 0} means the page that was first is now last.
        QList<int> order;
    };
    // Moving the first page back or the last page forward leaves the order alone; it neither wraps
    // round nor fails.
    const Case cases[] = {{"prev", 1, {1, 0, 2}},
                          {"prev", 0, {0, 1, 2}},
                          {"next", 2, {0, 1, 2}},
                          {"first", 2, {2, 0, 1}},
                          {"last", 0, {1, 2, 0}}};
    for (const Case &c : cases) {
        StoreFixture f;
        f.pages->addPage();
        f.pages->addPage();
        // Taken after both adds and before the move, so the expected order can be built from ids
        // without knowing how they are generated.
        const QStringList before = f.pageIds();
        f.pages->movePage(before.at(c.index), QString::fromLatin1(c.where));
        QStringList expected;
        for (int i : c.order)
            expected << before.at(i);
        EXPECT_EQ(f.pageIds(), expected) << c.where << " " << c.index;
    }
}

TEST(PageStore, CopyingAPageKeepsGraphicIdsUnderANewPage)
{
    StoreFixture f;
    const GraphicPtr g = f.add(5, 5);
    BasePage *copy = f.pages->copyPage(QStringLiteral("page-1"));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id(), QStringLiteral("page-1"));
    EXPECT_EQ(copy->name(), QStringLiteral("Page1 Copy"));
    ASSERT_EQ(copy->graphics().size(), 1u);
    // Graphic ids need to be unique only within a page, so the copy may keep them. The objects
    // must still differ, or an edit on one page would show on the other.
    EXPECT_EQ(copy->graphics().front()->id(), g->id());
    EXPECT_NE(copy->graphics().front(), g) << "its own objects";
    // Unlike the graphic ids, the layout id may not be shared between the two pages.
    EXPECT_NE(copy->layout().value(QStringLiteral("id")),
              f.pages->page(QStringLiteral("page-1"))->layout().value(QStringLiteral("id")));
    EXPECT_EQ(f.pages->currentPageId(), copy->id());
}

TEST(PageStore, TabMarkersFollowDirtyFlags)
{
    StoreFixture f;
    int changes = 0;
    QObject::connect(f.pages.get(), &PageStore::openPagesChanged, f.pages.get(), [&changes] { ++changes; });
    // The add turns the page dirty and gives the first signal; clearing the flag gives the second.
    f.add();
    EXPECT_EQ(changes, 1);
    f.pages->currentPage()->clearDirty();
    EXPECT_EQ(changes, 2);
}

TEST(PageStore, RenamingIsAnUndoablePageEdit)
{
    StoreFixture f;
    ASSERT_TRUE(f.pages->renamePage(QStringLiteral("page-1"), QStringLiteral("Main")));
    EXPECT_EQ(f.pages->currentPage()->name(), QStringLiteral("Main"));
    // One undo restores the old name, so the rename has to be recorded in the page's own history.
    f.pages->currentPage()->undo();
    EXPECT_EQ(f.pages->currentPage()->name(), QStringLiteral("Page1"));
    EXPECT_FALSE(f.pages->renamePage(QStringLiteral("nope"), QStringLiteral("x")));
}

TEST(PageStore, LoadedFoldersKeepTheirIdsAndDropMembershipsOfUnknownPages)
{
    StoreFixture f;
    const QString page = f.pages->currentPageId();
    // The second argument maps page ids to folder ids. "ghost" names no page in the store, so its
    // entry has to be dropped, leaving one page in the folder.
    f.pages->setPageGroups(QJsonArray{QJsonObject{{"id", "Area A"}, {"name", "Area A"}}},
                           {{page, QStringLiteral("Area A")}, {QStringLiteral("ghost"), QStringLiteral("Area A")}});
    EXPECT_EQ(f.pages->pageGroups().size(), 1);
    EXPECT_EQ(f.pages->groupOfPage(page), "Area A");
    EXPECT_EQ(f.pages->groupOfPage(QStringLiteral("ghost")), "");
    EXPECT_EQ(f.pages->getPagesByGroup(QStringLiteral("Area A")).size(), 1u);
}

} // namespace
} // namespace velmora
