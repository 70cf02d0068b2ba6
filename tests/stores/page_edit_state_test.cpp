/*
 * Checks that a page's selection and group edit mode stay in step with its graphics, groups and
 * undo history. Each test builds its own StoreFixture, puts graphics on the current page, drives
 * the PageEditState from f.edit() and reads the selected ids back. Page changes go through
 * edit.page() rather than the edit state, so the selection has to react to the page.
 */
#include "store_fixture.h"

#include "core/graphics/editor_events.h"
#include "core/page/base_page.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using testing::StoreFixture;

// Groups the graphics and returns the new group's id, read from the record that groupGraphics
// hands back. That result is dereferenced unchecked, so pass ids the page can group.
QString groupOf(BasePage &page, const QStringList &ids)
{
    return page.groupGraphics(ids)->value(QStringLiteral("id")).toString();
}

TEST(PageEditState, APickSelectsTheWholeGroupExceptWhileEditingInsideIt)
{
    StoreFixture f;
    const GraphicPtr a = f.add(), b = f.add(), c = f.add();
    PageEditState &edit = f.edit();
    const QString group = groupOf(edit.page(), {a->id(), b->id()});

    // Picking b alone widens to its whole group. The list comparison is order-sensitive, so a has
    // to come before b.
    edit.selectGraphic(b->id());
    EXPECT_EQ(edit.selectedGraphicIds(), (QStringList{a->id(), b->id()}));
    edit.enterGroupEditMode(group);
    EXPECT_EQ(edit.selectedGraphicIds(), QStringList{a->id()}) << "editing starts on the first member";
    edit.selectGraphic(b->id());
    EXPECT_EQ(edit.selectedGraphicIds(), QStringList{b->id()});
    // Only b is selected at this point; leaving the mode widens it to the group again.
    edit.exitGroupEditMode();
    EXPECT_EQ(edit.selectedGraphicIds(), (QStringList{a->id(), b->id()}));
    edit.selectGraphic(c->id());
    EXPECT_EQ(edit.selectedGraphicIds(), QStringList{c->id()});
    edit.selectGraphic(QStringLiteral("missing"));
    EXPECT_EQ(edit.selectedGraphicIds(), QStringList{c->id()}) << "an unknown id changes nothing";
}

// Whatever takes graphics or groups off the page, an edit or an undo, takes them out of the edit state.
TEST(PageEditState, FollowsThePageWhenGraphicsOrGroupsGo)
{
    struct Case
    {
        const char *name;
        // The undo case ignores the id: it takes back whatever was added last.
        std::function<void(BasePage &, const QString &removedId)> change;
    };
    const Case cases[] = {
        {"a removal", [](BasePage &page, const QString &id) { page.removeGraphic(id); }},
        {"an undone add", [](BasePage &page, const QString &) { page.undo(); }},
        {"replaced graphics",
         [](BasePage &page, const QString &id) {
             // The position from indexOf is used in the exported array, so both must follow the
             // same order. Here the graphic to drop is at 1, which leaves the record at 0.
             QJsonArray records = page.exportGraphics();
             records.removeAt(page.indexOf(id));
             page.importGraphics(records);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        // The order matters: the one to remove is added second, so that a single undo takes back
        // its add and not the other.
        const GraphicPtr kept = f.add(), removed = f.add();
        PageEditState &edit = f.edit();
        edit.selectMultipleGraphics({kept->id(), removed->id()});
        c.change(edit.page(), removed->id());
        EXPECT_EQ(edit.selectedGraphicIds(), QStringList{kept->id()});
        EXPECT_EQ(edit.selectedGraphics().size(), 1u);
    }

    StoreFixture f;
    const GraphicPtr a = f.add(), b = f.add();
    PageEditState &edit = f.edit();
    const QString group = groupOf(edit.page(), {a->id(), b->id()});
    edit.enterGroupEditMode(group);
    edit.page().undo(); // the grouping goes
    EXPECT_FALSE(edit.groupEditModeActive()) << "no group left to edit";
}

TEST(PageEditState, DeletingTheSelectionIsOneEntryAndAnnouncedOnTheBus)
{
    StoreFixture f;
    const GraphicPtr a = f.add(), b = f.add(), c = f.add();
    PageEditState &edit = f.edit();
    edit.selectMultipleGraphics({a->id(), c->id()});
    QList<QVariantMap> announced;
    // Subscribed after the selection is made, so the one announcement expected below comes from
    // the deletion.
    f.bus.on(Events::SELECTION_CHANGED, [&](const QVariant &payload) { announced << payload.toMap(); });
    // The three adds come before this reading, so the deletion is measured as a difference: two
    // graphics go, but the length may grow by one only.
    const int entries = edit.page().historyManager().historyLength();

    edit.deleteSelectedGraphics();
    EXPECT_EQ(edit.page().graphics().size(), 1u);
    EXPECT_EQ(edit.page().historyManager().historyLength(), entries + 1);
    EXPECT_TRUE(edit.selection().isEmpty());
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.front().value(QStringLiteral("oldSelectedGraphicIds")).toStringList(),
              (QStringList{a->id(), c->id()}));
    EXPECT_EQ(announced.front().value(QStringLiteral("pageId")).toString(), edit.page().id());
}

TEST(SelectionStore, EachPageKeepsItsOwnSelection)
{
    StoreFixture f;
    const GraphicPtr a = f.add();
    f.edit().selectGraphic(a->id());
    BasePage *first = f.pages->currentPage();
    BasePage *second = f.pages->addPage();
    f.pages->setCurrentPage(second->id());
    EXPECT_EQ(&f.edit().page(), second);
    EXPECT_TRUE(f.selections->selectedGraphicIds().isEmpty());
    // Going back brings the first page's selection up again, so switching must neither clear it
    // nor carry it over.
    f.pages->setCurrentPage(first->id());
    EXPECT_EQ(f.selections->selectedGraphicIds(), QStringList{a->id()});
}

} // namespace
} // namespace velmora
