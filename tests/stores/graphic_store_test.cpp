/*
 * Exercises GraphicStore together with the pages, selection and undo history that StoreFixture
 * sets up. Most tests act through the store on the current page and then look at the page itself,
 * to see that an edit is undone in one step or that a live value leaves no trace. The clipboard,
 * the sorted list and open batches are state that outlasts a single call, so the order of calls
 * within a test matters. Adding a page also makes it the current one, which several tests use to
 * change pages.
 */
#include "store_fixture.h"

#include "core/page/base_page.h"
#include "core/page/page_zorder.h"
#include "core/page/page_groups.h"

#include <QImage>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::obj;
using testing::StoreFixture;

QList<QPointF> positions(const std::vector<GraphicPtr> &graphics)
{
    QList<QPointF> list;
    for (const GraphicPtr &g : graphics)
        list << g->getPosition();
    return list;
}

TEST(GraphicStore, AddingNamesPlacesOnTopAndSelects)
{
    StoreFixture f;
    const GraphicPtr a = f.add();
    const GraphicPtr b = f.add();
    EXPECT_EQ(a->config().value(QStringLiteral("name")).toString(), QStringLiteral("Rect_0"));
    EXPECT_EQ(b->config().value(QStringLiteral("name")).toString(), QStringLiteral("Rect_1"));
    // Stacking counts from 0, so the second graphic lies at 1, above the first.
    EXPECT_EQ(b->getZIndex(), 1);
    EXPECT_EQ(f.graphics->selectedGraphic(), b);
    const Result<GraphicPtr> unknown = f.graphics->addGraphic(QStringLiteral("nope"));
    EXPECT_FALSE(unknown);
    // The unknown type gave a failed result and left the page with its two graphics.
    EXPECT_EQ(f.graphics->graphics().size(), 2u);
}

TEST(GraphicStore, RepeatedPastesStepFurtherAndACopyRestarts)
{
    StoreFixture f;
    const GraphicPtr a = f.add(100, 100);
    // The copy takes what is selected, so the graphic is selected explicitly first.
    f.edit().selectGraphic(a->id());
    f.graphics->copy();
    QList<QPointF> offsets;
    // Each paste lands 20 further in both directions than the one before: from 100 to 120, 140 and
    // 160.
    for (int i = 0; i < 3; ++i)
        offsets << positions(f.graphics->paste()).front();
    EXPECT_EQ(offsets, (QList<QPointF>{{120, 120}, {140, 140}, {160, 160}}));
    // Selects the graphic at 100,100 again, whatever is selected by now. The new copy starts the
    // steps over, so the next paste lands at 120 and not at 180.
    f.edit().selectGraphic(a->id());
    f.graphics->copy();
    EXPECT_EQ(positions(f.graphics->paste()).front(), QPointF(120, 120));
}

TEST(GraphicStore, APasteIsOneUndoStep)
{
    StoreFixture f;
    const GraphicPtr a = f.add(), b = f.add();
    BasePage &page = *f.pages->currentPage();
    f.edit().selectMultipleGraphics({a->id(), b->id()});
    f.graphics->copy();
    // Taken after the copy and before the paste. The single undo below has to bring back this
    // exact page, so both pasted graphics must belong to one history entry.
    const QJsonObject before = page.toJSON();
    EXPECT_EQ(f.graphics->paste().size(), 2u);
    page.undo();
    EXPECT_EQ(page.toJSON(), before);
}

TEST(GraphicStore, ACutPastedOnAnotherPageMovesTheGraphicsOnce)
{
    StoreFixture f;
    const GraphicPtr a = f.add(), b = f.add();
    // The pointer is kept because the current page changes further down.
    BasePage *pageA = f.pages->currentPage();
    f.edit().selectMultipleGraphics({a->id(), b->id()});
    f.graphics->copy(); // a copy first, so the cut must replace it
    f.graphics->cut();
    EXPECT_TRUE(pageA->graphics().empty());
    pageA->undo(); // the user takes the cut back on page A; the clipboard still holds it
    ASSERT_EQ(pageA->graphics().size(), 2u);

    BasePage *pageB = f.pages->addPage();
    // The undo put both graphics back on page A, so this paste has to take them away there as well
    // as add them here. Otherwise they would exist on both pages.
    EXPECT_EQ(f.graphics->paste().size(), 2u);
    EXPECT_EQ(pageB->graphics().size(), 2u);
    EXPECT_TRUE(pageA->graphics().empty()) << "the source graphics leave page A";
    // A cut can be pasted once: the clipboard is empty afterwards and a further paste returns no
    // graphics.
    EXPECT_TRUE(f.graphics->clipboard().isEmpty());
    EXPECT_TRUE(f.graphics->paste().empty());
}

TEST(GraphicStore, PastedGroupsAreNamedOnFromTheLastPaste)
{
    StoreFixture f;
    const GraphicPtr a = f.add(), b = f.add();
    BasePage &page = *f.pages->currentPage();
    page_groups::groupGraphics(page, {a->id(), b->id()}, QStringLiteral("Line"));
    // Just one member is named here, yet each pasted group has two, so the group is copied as a
    // whole.
    f.edit().selectGraphic(a->id());
    f.graphics->copy();
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const std::vector<GraphicPtr> pasted = f.graphics->paste();
        // paste returns graphics and not groups, so the new group is looked up through its first
        // member.
        const QString groupId = page.groupManager().getGroupForGraphic(pasted.front()->id());
        names << page.groupManager().getGroup(groupId)->value(QStringLiteral("name")).toString();
        EXPECT_EQ(page.groupManager().getGroupMembers(groupId).size(), 2);
    }
    // The first copy gets the plain suffix, and the number in brackets starts at 2 with the second
    // paste.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Line Copy"), QStringLiteral("Line Copy (Copy 2)"),
                                  QStringLiteral("Line Copy (Copy 3)")}));
}

TEST(GraphicStore, SortedGraphicsFollowThePageAndItsStackingOrder)
{
    StoreFixture f;
    const GraphicPtr a = f.add(), b = f.add();
    BasePage *first = f.pages->currentPage();
    EXPECT_EQ(f.graphics->sortedGraphics(), (std::vector<GraphicPtr>{a, b}));
    BasePage *second = f.pages->addPage();
    const GraphicPtr c = f.add(), d = f.add();
    // Both pages hold two graphics, so a list kept from the first page and renewed just when the
    // count changes would be wrong here.
    EXPECT_EQ(f.graphics->sortedGraphics(), (std::vector<GraphicPtr>{c, d})) << "same count, other page";
    // This changes the order through the page and not through the store, without changing the
    // count, and the store must still notice it.
    page_zorder::bringToFront(*second, c->id());
    EXPECT_EQ(f.graphics->sortedGraphics().back(), c);
    f.pages->setCurrentPage(first->id());
    EXPECT_EQ(f.graphics->sortedGraphics(), (std::vector<GraphicPtr>{a, b}));
}

TEST(GraphicStore, SortedGraphicsWaitForTheOutermostBatch)
{
    StoreFixture f;
    const GraphicPtr a = f.add(), b = f.add();
    // Makes the store work out the order a, b before the batch, which is the order it is then
    // expected to hold.
    f.graphics->sortedGraphics();
    f.graphics->batchUpdateSync([&] {
        // Opens a second batch inside the one that batchUpdateSync holds. Closing this inner one
        // must not release the list.
        f.graphics->startBatchOperation();
        page_zorder::bringToFront(*f.pages->currentPage(), a->id());
        f.graphics->endBatchOperation();
        EXPECT_EQ(f.graphics->sortedGraphics().back(), b) << "held while a batch is open";
    });
    EXPECT_FALSE(f.graphics->isBatchOperating());
    // With the outer batch closed, the move made inside it shows up.
    EXPECT_EQ(f.graphics->sortedGraphics().back(), a);
}

TEST(GraphicStore, CopyingAPageOntoAnotherTwiceKeepsIdsUnique)
{
    StoreFixture f;
    f.add();
    f.add();
    const QString source = f.pages->currentPageId();
    BasePage *target = f.pages->addPage();
    // Copying a page onto itself is refused.
    EXPECT_FALSE(f.graphics->copyPageGraphics(source, source));
    ASSERT_TRUE(f.graphics->copyPageGraphics(source, target->id()));
    ASSERT_TRUE(f.graphics->copyPageGraphics(source, target->id()));
    QSet<QString> ids;
    for (const GraphicPtr &g : target->graphics())
        ids.insert(g->id());
    // Two graphics copied twice make four. A repeated id would be stored once in the set and give
    // a smaller number.
    EXPECT_EQ(ids.size(), 4);
}

TEST(GraphicStore, DuplicatingSelectsTheCopyOrCopiesTheWholeGroup)
{
    StoreFixture f;
    const GraphicPtr a = f.add(10, 10), b = f.add(), c = f.add();
    BasePage &page = *f.pages->currentPage();
    // A graphic outside any group: the result carries the new graphic, and the selection moves
    // from the original to it.
    const auto single = f.graphics->duplicateGraphic(c->id());
    ASSERT_TRUE(single && single->graphic);
    EXPECT_EQ(f.edit().selectedGraphicIds(), QStringList{single->graphic->id()});

    page_groups::groupGraphics(page, {a->id(), b->id()}, QStringLiteral("Pumps"));
    f.edit().selectGraphic(a->id());
    // One member is enough to duplicate the group. The result then names the new group by its id,
    // and the selection becomes that group's members.
    const auto grouped = f.graphics->duplicateGraphic(a->id());
    ASSERT_TRUE(grouped && grouped->isGroup);
    EXPECT_EQ(f.edit().selectedGraphicIds(), page.groupManager().getGroupMembers(grouped->groupId));
    EXPECT_EQ(page.groupManager().getGroup(grouped->groupId)->value(QStringLiteral("name")).toString(),
              QStringLiteral("Pumps Copy"));
}

TEST(GraphicStore, LiveValuesNeverBecomeEdits)
{
    StoreFixture f;
    const GraphicPtr g = f.add(0, 0, QStringLiteral("button"));
    g->update(obj(R"({"dataSource":{"enabled":true,"dataField":"plant.speed"}})"));
    BasePage &page = *f.pages->currentPage();
    // The update above was a real edit. Clearing the flag and taking the page and history length
    // now gives a baseline that holds just what came before the live values.
    page.clearDirty();
    const QJsonObject saved = page.toJSON();
    const int entries = page.historyManager().historyLength();

    // The property path starts with "config.", while effectiveValue is asked for the same property
    // without that prefix.
    EXPECT_TRUE(
        f.graphics->applyProperty(g->id(), QStringLiteral("config.customProps.color"), QStringLiteral("#ff0000")));
    EXPECT_TRUE(f.graphics->applyQualityIndicator(g->id(), QStringLiteral("bad")));
    f.graphics->applyData(obj(R"({"plant":{"speed":42}})"));

    EXPECT_EQ(g->effectiveValue(QStringLiteral("customProps.color")).toString(), QStringLiteral("#ff0000"));
    // The dotted field "plant.speed" is followed into the nested object and its value lands in the
    // button's text. It stays a number: QJsonValue::toInt would give 0 for the string "42".
    EXPECT_EQ(g->effectiveValue(QStringLiteral("customProps.text")).toInt(), 42);
    EXPECT_EQ(page.toJSON(), saved) << "nothing live is saved";
    EXPECT_EQ(page.historyManager().historyLength(), entries);
    EXPECT_FALSE(page.isDirty());
    // An id that no graphic has is reported as false.
    EXPECT_FALSE(f.graphics->applyQualityIndicator(QStringLiteral("missing"), QStringLiteral("bad")));
}

TEST(GraphicStore, QualityIndicatorUsesTheStoreColoursWithAGlow)
{
    const struct
    {
        const char *quality;
        // The last row is a quality the store has no colour of its own for; it gets a neutral grey
        // and is still accepted.
        const char *color;
    } cases[] = {{"good", "#18a058"}, {"uncertain", "#f0a020"}, {"bad", "#d03050"},
                 {"stale", "#999"},   {"disconnected", "#ccc"}, {"odd", "#e0e0e0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quality);
        StoreFixture f;
        const GraphicPtr g = f.add();
        ASSERT_TRUE(f.graphics->applyQualityIndicator(g->id(), QLatin1String(c.quality)));
        EXPECT_EQ(g->effectiveValue(QStringLiteral("style.borderColor")).toString(), QLatin1String(c.color));
        // The glow uses the border's colour, so "good" gives "0 0 4px #18a058".
        EXPECT_EQ(g->effectiveValue(QStringLiteral("style.boxShadow")).toString(),
                  QStringLiteral("0 0 4px ") + QLatin1String(c.color));
        g->clearRuntimeOverlay();
        // With the overlay gone there is no shadow left, so it was never written to the graphic's
        // own configuration.
        EXPECT_TRUE(g->effectiveValue(QStringLiteral("style.boxShadow")).isUndefined());
    }
}

TEST(GraphicStore, BindingRecordsGoThroughThePageHistory)
{
    StoreFixture f;
    const GraphicPtr g = f.add();
    BasePage &page = *f.pages->currentPage();
    page.clearDirty();
    // This is a copy, so changing it leaves the graphic alone until setBindingRecord is called.
    BindingRecord record = *f.graphics->bindingRecord(g->id());
    record.enabled = true;
    record.dataSource = QStringLiteral("ds-1");
    ASSERT_TRUE(f.graphics->setBindingRecord(g->id(), record));
    EXPECT_TRUE(page.isDirty());
    EXPECT_EQ(f.graphics->bindingRecord(g->id())->dataSource, QStringLiteral("ds-1"));
    page.undo();
    // One undo turns the binding off again, so the whole record was stored as a single step.
    EXPECT_FALSE(f.graphics->bindingRecord(g->id())->enabled);
}

TEST(GraphicStore, StyleOperationsAreUndoableEdits)
{
    StoreFixture f;
    // The two graphics differ in type, so the style also has to carry over from a button to a
    // plain rectangle.
    const GraphicPtr a = f.add(0, 0, QStringLiteral("button")), b = f.add();
    BasePage &page = *f.pages->currentPage();
    ASSERT_TRUE(f.graphics->applyStyle(a->id(), obj(R"({"textColor":"#123456"})")));
    EXPECT_TRUE(f.graphics->copyStyle(a->id()));
    EXPECT_TRUE(f.graphics->pasteStyle(b->id()));
    EXPECT_EQ(b->getProps(QStringLiteral("textColor")).toString(), QStringLiteral("#123456"));
    page.undo();
    // The undo takes back the paste on b and leaves a with its own colour. The value is undefined
    // and not empty, because b had no text colour before.
    EXPECT_TRUE(b->getProps(QStringLiteral("textColor")).isUndefined());

    ASSERT_TRUE(f.graphics->resetStyle(a->id()));
    // The reset sets the text colour back but leaves the button with its label.
    EXPECT_EQ(a->getProps(QStringLiteral("text")).toString(), QStringLiteral("按钮"));
    EXPECT_TRUE(a->getProps(QStringLiteral("textColor")).toString() == QStringLiteral("#ffffff"));
    page.undo();
    // Undoing the reset brings back the colour applied at the start of the test.
    EXPECT_EQ(a->getProps(QStringLiteral("textColor")).toString(), QStringLiteral("#123456"));
    EXPECT_FALSE(f.graphics->copyStyle(QStringLiteral("missing")));
}

TEST(GraphicStore, UngroupingAnOlderGroupGraphicSelectsItsMembers)
{
    StoreFixture f;
    GraphicTypeInfo group;
    group.type = QStringLiteral("group");
    group.constructor = [](double x, double y, double w, double h) {
        return std::make_shared<BaseGraphic>(QStringLiteral("group"), x, y, w, h);
    };
    // The store creates graphics by type name through the factory, so the type is registered
    // before one is added.
    f.factory.registerGraphic(group);
    const GraphicPtr a = f.add(), b = f.add();
    const GraphicPtr legacy = f.graphics->addGraphic(QStringLiteral("group")).takeValue();
    // The members are listed in the graphic's own configuration and not in the page's group
    // manager. The last id belongs to no graphic and has to be passed over.
    legacy->update(QJsonObject{
        {QStringLiteral("config"),
         QJsonObject{{QStringLiteral("groupMembers"), QJsonArray{a->id(), b->id(), QStringLiteral("gone")}}}}});
    f.graphics->ungroupGraphics(legacy->id());
    EXPECT_FALSE(f.graphics->getGraphicById(legacy->id()));
    // The group graphic itself is gone, and the two members that exist are selected in their
    // listed order.
    EXPECT_EQ(f.selections->selectedGraphicIds(), (QStringList{a->id(), b->id()}));
}

TEST(GraphicStore, CanvasSnapshotsAreSmall)
{
    QImage canvas(1920, 1080, QImage::Format_ARGB32);
    canvas.fill(Qt::red);
    struct Case
    {
        int maxWidth;
        QSize expected;
    };
    // A width of 240 is an eighth of 1920, so the height becomes 1080 / 8 = 135. Zero means no
    // limit, and a limit wider than the picture does not enlarge it.
    const Case cases[] = {{240, {240, 135}}, {0, {1920, 1080}}, {4000, {1920, 1080}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "max width " << c.maxWidth);
        const QByteArray url = GraphicStore::takeCanvasSnapshot(canvas, c.maxWidth);
        ASSERT_TRUE(url.startsWith("data:image/png;base64,"));
        // The prefix checked above is 22 characters long; the Base64 data follows it.
        const QImage decoded = QImage::fromData(QByteArray::fromBase64(url.mid(22)), "PNG");
        EXPECT_EQ(decoded.size(), c.expected) << c.maxWidth;
    }
    // A null image gives an empty result, without even the prefix.
    EXPECT_TRUE(GraphicStore::takeCanvasSnapshot(QImage()).isEmpty());
}

} // namespace
} // namespace velmora
