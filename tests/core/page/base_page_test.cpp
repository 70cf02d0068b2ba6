/*
 * Exercises a page the way an editor uses it: loading, layer order, copying, grouping, layouts,
 * guides, and undo and redo. Each test builds its own PageFixture and acts through BasePage or the
 * page_zorder, page_layout, page_guides and page_groups functions. Many take the page text or a
 * record before an edit and expect exactly that after undo, and count history entries to show that
 * one user action is one entry. Such snapshots must come after the setup, because adding graphics
 * records history too. The fixture's event list is cleared in the same way before events are
 * checked.
 */
#include "page_fixture.h"

#include "core/base/ids.h"
#include "core/page/page_changes.h"
#include "core/page/page_layout.h"
#include "core/page/page_guides.h"
#include "core/page/page_zorder.h"
#include "core/page/page_groups.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::PageFixture;

// Malformed text or an array gives an empty object, so a mistake in a literal looks like a record
// without keys.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(BasePage, NewPageDefaults)
{
    PageFixture f;
    const BasePage &page = *f.page;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^page-\\d+-[0-9a-z]{6}$")).match(page.id()).hasMatch())
        << qPrintable(page.id());
    EXPECT_EQ(page.name(), QStringLiteral("New Page"));
    EXPECT_EQ(page.width(), 1920);
    EXPECT_EQ(page.height(), 1080);
    EXPECT_EQ(page.scale(), 100);
    EXPECT_EQ(page.fitMode(), QStringLiteral("auto"));
    EXPECT_FALSE(page.isDirty());
}

TEST(BasePage, PageIdsMadeInOneMillisecondDiffer)
{
    PageFixture f; // the clock stands still
    QSet<QString> ids;
    // With the time part fixed, the ids can differ only in what follows it.
    for (int i = 0; i < 200; ++i)
        ids.insert(BasePage::generatePageId());
    EXPECT_EQ(ids.size(), 200);
}

TEST(BasePage, LoadingARecord)
{
    struct Case
    {
        const char *name;
        const char *record;
        double scale;
        bool hasIcon;
    };
    // Absence means different things to different keys: a record without a scale keeps the page's
    // 150, while one without an icon clears the old icon. A scale of 500 is held at 200.
    const Case cases[] = {
        {"scale is clamped", R"({"scale":500,"icon":"i"})", 200, true},
        {"zero scale keeps the old one", R"({"scale":0,"icon":"i"})", 150, true},
        {"absent icon clears it", R"({"name":"x"})", 150, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        // Starts from a scale and an icon that a new page does not have, so a kept value cannot be
        // mistaken for a default.
        ASSERT_TRUE(f.page->updatePageProperties(obj(R"({"scale":150,"icon":"old"})")));
        f.page->fromJSON(obj(c.record));
        EXPECT_EQ(f.page->scale(), c.scale) << c.name;
        EXPECT_EQ(!f.page->property(QStringLiteral("icon")).isUndefined(), c.hasIcon) << c.name;
    }
}

TEST(BasePage, LoadingKeepsTheLayoutAndLeavesOutBrokenGraphics)
{
    PageFixture f;
    const QJsonObject record = obj(R"({
        "id":"page-x","name":"P","layout":{"id":"L1","type":"grid","properties":{"columns":3}},
        "graphics":[{"id":"a","type":"rect","config":{"geometry":{"x":1,"y":2,"width":3,"height":4}}},
                    {"id":"b"},
                    {"id":"a","type":"label"},
                    {"id":"c","type":"not-registered","config":{"custom":1}}]})");
    const PageLoadReport report = f.page->fromJSON(record);
    EXPECT_EQ(f.page->layout().value(QStringLiteral("type")).toString(), QStringLiteral("grid"));
    ASSERT_EQ(f.page->graphics().size(), 3u) << "the untyped record is left out, the unknown type kept";
    EXPECT_EQ(report.warnings.size(), 2) << qPrintable(report.warnings.join(QLatin1Char('|')));
    QSet<QString> ids;
    for (const GraphicPtr &g : f.page->graphics())
        ids.insert(g->id());
    EXPECT_EQ(ids.size(), 3) << "a repeated id is renamed";
    // Loading is not an edit. Even when records were dropped or renamed, the page ends without a
    // dirty flag or an undo entry.
    EXPECT_FALSE(f.page->isDirty());
    EXPECT_FALSE(f.page->canUndo());
}

TEST(BasePage, AddingAndRemovingKeepsZIndexesUntilTheNextLayerOperation)
{
    PageFixture f;
    const GraphicPtr a = f.add(), b = f.add(), c = f.add();
    EXPECT_EQ(f.zIndexes(), (QList<double>{0, 1, 2}));
    // Removing b leaves a gap, 0 and 2, instead of renumbering the rest. The layer operation then
    // closes it to 0 and 1, although c was already on top.
    f.page->removeGraphic(b->id());
    EXPECT_EQ(f.zIndexes(), (QList<double>{0, 2}));
    page_zorder::bringToFront(*f.page, c->id());
    EXPECT_EQ(f.zIndexes(), (QList<double>{0, 1}));
}

TEST(BasePage, UndoingADeleteRestoresListPlaceAndDepth)
{
    PageFixture f;
    const GraphicPtr a = f.add(), b = f.add(), c = f.add(), d = f.add();
    // Makes list order and depth differ: the list runs a, b, c, d, but d now lies lowest. Undo
    // therefore has to restore the two separately.
    page_zorder::sendToBack(*f.page, d->id()); // z: a1 b2 c3 d0
    const QString before = f.pageText();

    f.page->removeGraphic(b->id());
    f.page->undo();
    EXPECT_EQ(f.pageText(), before) << "single delete";

    // Counts only the entries still applied. The undone delete remains in the history for redo
    // until the next edit replaces it, so historyLength would be one too high here.
    const int entries = f.page->historyManager().currentIndex() + 1;
    // The ids are not in list order, so undo cannot rely on the caller's order to put the graphics
    // back in place.
    f.page->removeGraphics({a->id(), d->id(), c->id()});
    EXPECT_EQ(f.page->graphics().size(), 1u);
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 1) << "one entry for the batch";
    f.page->undo();
    EXPECT_EQ(f.pageText(), before) << "batch delete";
    f.page->redo();
    EXPECT_EQ(f.listIds(), QStringList{b->id()});
}

TEST(BasePage, DuplicateLandsDirectlyAboveItsSourceAndUndoesInOneStep)
{
    PageFixture f;
    const GraphicPtr a = f.add(), b = f.add(QStringLiteral("rect"), 10, 10), c = f.add();
    const QString before = f.pageText();
    const int entries = f.page->historyManager().historyLength();
    const GraphicPtr copy = f.page->duplicateGraphic(b->id());
    ASSERT_TRUE(copy);
    // The copy takes depth 2, directly above b at 1, and pushes c from 2 to 3. It is also shifted
    // by 20 both ways, from (10, 10) to (30, 30), so it does not hide its source.
    EXPECT_EQ(b->getZIndex(), 1);
    EXPECT_EQ(copy->getZIndex(), 2);
    EXPECT_EQ(c->getZIndex(), 3);
    EXPECT_EQ(copy->getPosition(), QPointF(30, 30));
    EXPECT_NE(copy->id(), b->id());
    EXPECT_TRUE(copy->id().startsWith(QStringLiteral("rect-")));
    EXPECT_EQ(copy->config().value(QStringLiteral("name")).toString(), QStringLiteral("Rect_1"));
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 1);
    // One step must remove the copy and also bring c back to its old depth.
    f.page->undo();
    EXPECT_EQ(f.pageText(), before);
}

TEST(BasePage, CopiedIdsNeverCollideWithinOneMillisecond)
{
    PageFixture f;
    const GraphicPtr a = f.add();
    GraphicPtr first, second;
    {
        // With the clock standing still as well, the time and the random part of both ids come out
        // equal, so uniqueness has to be ensured in some other way. The inner scope ends the fixed
        // source before the checks.
        const ids::ScopedRandomSource alike([] { return 7u; }); // every random suffix alike
        first = f.page->duplicateGraphic(a->id());
        second = f.page->duplicateGraphic(a->id());
    }
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->id(), second->id());
}

TEST(BasePage, DuplicatedGroupsGetFreshIdsAndTheirOwnStructure)
{
    struct Case
    {
        const char *name;
        const char *expected;
    };
    // A plain name gets "Copy" added. A name already marked gets a number instead: "(Copy 3)" has
    // its number replaced, and "Line Copy" gains "(Copy 0)". The 0 comes from the clock time set
    // below.
    const Case cases[] = {{"Pumps", "Pumps Copy"},
                          {"Pumps (Copy 3)", "Pumps (Copy 0)"},
                          {"Line Copy", "Line Copy (Copy 0)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        // x belongs to neither group and must not be copied, which the member count of 2 confirms.
        const GraphicPtr a = f.add(), b = f.add(), x = f.add();
        const auto outer = page_groups::groupGraphics(*f.page, {a->id()}, QString::fromLatin1(c.name));
        ASSERT_TRUE(outer);
        const QString outerId = outer->value(QStringLiteral("id")).toString();
        // b sits in a nested group, linked to the outer one by its parent id, so copying has to
        // follow the nesting and not just the direct members.
        const auto inner = f.page->groupManager().createGroup({b->id()}, QStringLiteral("Inner"), outerId);
        ASSERT_TRUE(inner);
        // Taken once both groups exist, so the single undo at the end has to remove the copied
        // graphics and both copied groups together.
        const QString before = f.pageText();
        f.clock.setNowMs(1700000000000); // milliseconds modulo 1000 is 0

        const auto result = f.page->duplicateGroup(outerId);
        ASSERT_TRUE(result);
        EXPECT_EQ(f.page->groupManager().getGroup(result->groupId)->value(QStringLiteral("name")).toString(),
                  QString::fromLatin1(c.expected));
        ASSERT_EQ(result->memberIds.size(), 2);
        for (const QString &id : result->memberIds)
            EXPECT_FALSE(id == a->id() || id == b->id());
        EXPECT_EQ(f.page->groupManager().getGroupMembers(result->groupId), result->memberIds);
        EXPECT_EQ(f.page->groupManager().getGroupMembers(outerId), (QStringList{a->id(), b->id()}))
            << "the original keeps its members";
        // The copied ids follow the order of the originals, so index 1 is the copy of b, the
        // member of the inner group.
        const QString copyOfB = result->memberIds.at(1);
        const QString innerCopy = f.page->groupManager().getGroupForGraphic(copyOfB);
        EXPECT_NE(innerCopy, inner->value(QStringLiteral("id")).toString());
        // The copied inner group must hang under the copied outer group; keeping the old parent id
        // would tie the copy to the original.
        EXPECT_EQ(f.page->groupManager().getGroup(innerCopy)->value(QStringLiteral("parentId")).toString(),
                  result->groupId);
        // Membership is stored twice, in the group and in the graphic's config, and both must name
        // the new group.
        EXPECT_EQ(f.page->findGraphicById(copyOfB)->config().value(QStringLiteral("groupId")).toString(), innerCopy);

        f.page->undo();
        EXPECT_EQ(f.pageText(), before) << c.name;
    }
}

TEST(BasePage, LayerOperations)
{
    struct Case
    {
        const char *name;
        std::function<void(BasePage &, const QString &)> op;
        QList<double> expected;
    };
    // Expected depths are read in list order, with the third graphic as the one moved. Sending it
    // to the bottom gives 1, 2, 0, 3: it drops to 0 and the first two rise by one. Indexes outside
    // the list are held at its ends, so -5 acts as 0 and 99 as the top.
    const Case cases[] = {
        {"reorder to -5 goes to the bottom",
         [](BasePage &p, const QString &id) { page_zorder::reorderGraphic(p, id, -5); },
         {1, 2, 0, 3}},
        {"reorder past the end goes on top",
         [](BasePage &p, const QString &id) { page_zorder::reorderGraphic(p, id, 99); },
         {0, 1, 3, 2}},
        {"bring forward", [](BasePage &p, const QString &id) { page_zorder::bringForward(p, id); }, {0, 1, 3, 2}},
        {"send backward", [](BasePage &p, const QString &id) { page_zorder::sendBackward(p, id); }, {0, 2, 1, 3}},
        {"send to back", [](BasePage &p, const QString &id) { page_zorder::sendToBack(p, id); }, {1, 2, 0, 3}},
    };
    for (const Case &c : cases) {
        PageFixture f;
        f.add();
        f.add();
        const GraphicPtr third = f.add();
        f.add();
        const QString before = f.pageText();
        c.op(*f.page, third->id());
        EXPECT_EQ(f.zIndexes(), c.expected) << c.name;
        f.page->undo();
        EXPECT_EQ(f.pageText(), before) << c.name;
    }
}

TEST(BasePage, BringingTheTopGraphicToFrontRecordsNothing)
{
    PageFixture f;
    f.add();
    const GraphicPtr top = f.add();
    const int entries = f.page->historyManager().historyLength();
    // The depths are already 0 and 1 without a gap, so neither the order nor the numbers change
    // and no entry is made.
    page_zorder::bringToFront(*f.page, top->id());
    EXPECT_EQ(f.page->historyManager().historyLength(), entries);
}

TEST(BasePage, AutoLayoutGridOfFive)
{
    PageFixture f;
    QStringList ids;
    for (int i = 0; i < 5; ++i)
        ids << f.add(QStringLiteral("rect"), 500 + i, 500, 33, 44)->id();
    const int entries = f.page->historyManager().historyLength();
    page_layout::autoLayout(*f.page, ids, QStringLiteral("grid"));
    // Five graphics fill three columns and part of a second row. The steps of 140 and 100 are the
    // 120 by 80 cell plus a gap of 20. The old positions around 500 and the 33 by 44 size do not
    // matter, since every graphic takes the cell's size.
    const QList<QPointF> expected = {{0, 0}, {140, 0}, {280, 0}, {0, 100}, {140, 100}};
    for (int i = 0; i < 5; ++i) {
        const GraphicPtr g = f.page->findGraphicById(ids.at(i));
        EXPECT_EQ(g->getPosition(), expected.at(i)) << i;
        EXPECT_EQ(g->getSize(), QSizeF(120, 80)) << i;
    }
    // Five moves and five resizes have to be undone together, so they share one entry.
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 1);
}

TEST(BasePage, AutoLayoutCircleRunsClockwiseFromTheRight)
{
    PageFixture f;
    QStringList ids;
    for (int i = 0; i < 4; ++i)
        ids << f.add(QStringLiteral("rect"), 0, 0, 20, 10)->id();
    page_layout::autoLayout(*f.page, ids, QStringLiteral("circle"));
    // With a size of 20 by 10, the first centre is (550, 300) and the second (400, 450). Both lie
    // 150 from (400, 300), and since y grows downwards, the quarter turn runs clockwise on screen.
    EXPECT_EQ(f.page->findGraphicById(ids.at(0))->getPosition(), QPointF(540, 295));
    EXPECT_EQ(f.page->findGraphicById(ids.at(1))->getPosition(), QPointF(390, 445)) << "a quarter turn goes down";
}

TEST(BasePage, LayoutsNeedTwoGraphics)
{
    PageFixture f;
    const GraphicPtr a = f.add(QStringLiteral("rect"), 500, 500);
    const int entries = f.page->historyManager().historyLength();
    // The unknown id does not count towards the two, so this call is left with a single graphic
    // and does nothing.
    page_layout::autoLayout(*f.page, {a->id(), QStringLiteral("missing")}, QStringLiteral("grid"));
    page_layout::adjustSpacing(*f.page, {a->id()}, 10, QStringLiteral("horizontal"));
    EXPECT_EQ(f.page->historyManager().historyLength(), entries);
    EXPECT_EQ(a->getPosition(), QPointF(500, 500));
}

TEST(BasePage, DisposeTwiceIsDisposeOnce)
{
    PageFixture f;
    f.add();
    f.page->dispose();
    // A second call must cope with a page that has already been emptied.
    f.page->dispose();
    EXPECT_TRUE(f.page->disposed());
    EXPECT_TRUE(f.page->graphics().empty());
    EXPECT_FALSE(f.page->canUndo());
}

TEST(BasePage, LockingRecordsOneEntryAndEmitsNoEvent)
{
    PageFixture f;
    const GraphicPtr a = f.add();
    // Drops what the setup emitted, so the list shows only what locking does.
    f.events.clear();
    const int entries = f.page->historyManager().historyLength();
    f.page->setGraphicLocked(a->id(), true);
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 1);
    EXPECT_TRUE(f.events.isEmpty());
    f.page->moveGraphic(a->id(), 50, 50);
    EXPECT_EQ(a->getPosition(), QPointF(0, 0)) << "a locked graphic does not move";
    // One undo lifts the lock, so the refused move just above cannot have left an entry of its
    // own.
    f.page->undo();
    EXPECT_FALSE(a->getLocked());
}

TEST(BasePage, ARejectedUpdateRecordsNothingAndFails)
{
    PageFixture f;
    const GraphicPtr a = f.add();
    // Adding a graphic marks the page dirty, so the flag is reset here to show that the refused
    // update does not set it.
    f.page->clearDirty();
    const int entries = f.page->historyManager().historyLength();
    // A negative width is refused as a whole: the caller gets a failure with a message, and
    // neither the history nor the dirty flag changes.
    const Status status = f.page->updateGraphic(a->id(), obj(R"({"geometry":{"width":-1}})"));
    EXPECT_FALSE(status);
    EXPECT_FALSE(status.error().isEmpty());
    EXPECT_EQ(f.page->historyManager().historyLength(), entries);
    EXPECT_FALSE(f.page->isDirty());
}

TEST(BasePage, UndoRestoresTheRecordExactly)
{
    struct Case
    {
        const char *name;
        const char *update;
    };
    // Two of the cases add keys that were not there. Undo has to remove them again, because a
    // leftover null or empty value would still make the records differ.
    const Case cases[] = {
        {"rename", R"({"config":{"name":"Renamed"}})"},
        {"added style key", R"({"style":{"fillColor":"#ff0000"}})"},
        {"added custom property", R"({"properties":{"extra":{"deep":1}}})"},
        {"geometry", R"({"geometry":{"x":10.6,"rotation":45}})"},
    };
    for (const Case &c : cases) {
        PageFixture f;
        const GraphicPtr a = f.add();
        const QJsonObject before = a->toJSON();
        ASSERT_TRUE(f.page->updateGraphic(a->id(), obj(c.update))) << c.name;
        // Guards the test itself: if the update changed nothing, the undo check below would pass
        // without proving anything.
        ASSERT_NE(a->toJSON(), before) << c.name;
        // Redo is compared with the record as stored, not with the update text, because setters
        // may round a value such as 10.6.
        const QJsonObject after = a->toJSON();
        f.page->undo();
        EXPECT_EQ(a->toJSON(), before) << c.name;
        f.page->redo();
        EXPECT_EQ(a->toJSON(), after) << c.name;
    }
}

TEST(BasePage, BatchEditUndoRemovesAddedStyleKeys)
{
    PageFixture f;
    const GraphicPtr a = f.add(), b = f.add();
    const QString before = f.pageText();
    ASSERT_TRUE(page_layout::batchEdit(*f.page, {a->id(), b->id()}, obj(R"({"style":{"fillColor":"#00ff00"}})")));
    // The batch is one history entry that holds one change for each graphic.
    EXPECT_EQ(f.page->historyManager().historyChanges().back()->changeCount(), 2);
    f.page->undo();
    EXPECT_EQ(f.pageText(), before);
}

TEST(BasePage, PagePropertyChangesUndoEveryKey)
{
    PageFixture f;
    const QJsonObject before = f.page->toJSON();
    const QJsonObject changes = obj(R"({"name":"Boiler","fitMode":"contain","icon":"flame",
                                        "dataSource":{"id":"ds1"},"width":800})");
    ASSERT_TRUE(f.page->updatePageProperties(changes));
    // Goes through all the keys of the update, so one that was accepted but not applied is
    // noticed.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        EXPECT_EQ(f.page->property(it.key()), it.value()) << qPrintable(it.key());
    f.page->undo();
    EXPECT_EQ(f.page->toJSON(), before) << "icon and data source were absent and are absent again";
    f.page->redo();
    EXPECT_EQ(f.page->name(), QStringLiteral("Boiler"));
}

TEST(BasePage, InvalidPagePropertiesChangeNothing)
{
    // The last record pairs a valid name with a bad height. All keys must be checked before the
    // first is applied, or the page would keep the name "ok" from a refused update.
    const char *bad[] = {R"({"width":-5})", R"({"name":3})", R"({"colour":"red"})", R"({"name":"ok","height":"x"})"};
    for (const char *json : bad) {
        PageFixture f;
        const QString before = f.pageText();
        EXPECT_FALSE(f.page->updatePageProperties(obj(json))) << json;
        EXPECT_EQ(f.pageText(), before) << json;
        EXPECT_FALSE(f.page->canUndo()) << json;
    }
}

TEST(BasePage, AFailingMutatorLeavesThePageUnchanged)
{
    PageFixture f;
    const GraphicPtr a = f.add(), b = f.add();
    const QString before = f.pageText();
    const int entries = f.page->historyManager().historyLength();
    // The mutator moves and restyles the first graphic before it fails, so mutate itself has to
    // put both back. Nothing goes into the history, as there is nothing left to undo.
    const Status status = f.page->mutate({a->id(), b->id()}, [](const std::vector<GraphicPtr> &graphics) {
        graphics[0]->setPosition(99, 99);
        graphics[0]->setStyle(QJsonObject{{QStringLiteral("x"), 1}});
        return Status::failure(QStringLiteral("second graphic refused"));
    });
    EXPECT_FALSE(status);
    EXPECT_EQ(f.pageText(), before);
    EXPECT_EQ(f.page->historyManager().historyLength(), entries);
}

TEST(BasePage, AlignmentMovesTheUnlockedGraphicsToTheSharedEdgeInOneEntry)
{
    // a (10, 10) 20x10, b (50, 30) 40x20 locked, c (100, 70) 10x10: extent x 10..110, y 10..80.
    const struct
    {
        // Each graphic is placed by its own size against the shared extent. For "right" the edge
        // is 110, so a goes to 110 - 20 = 90. For "center" the middle is 60, giving a 60 - 10 = 50
        // and c 60 - 5 = 55. For "middle" it is 45, and both, being 10 high, go to 40.
        const char *alignment;
        QPointF a, c;
    } cases[] = {
        {"left", {10, 10}, {10, 70}}, {"right", {90, 10}, {100, 70}},  {"center", {50, 10}, {55, 70}},
        {"top", {10, 10}, {100, 10}}, {"bottom", {10, 70}, {100, 70}}, {"middle", {10, 40}, {100, 40}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alignment);
        PageFixture f;
        const GraphicPtr a = f.add(QStringLiteral("rect"), 10, 10, 20, 10);
        const GraphicPtr b = f.add(QStringLiteral("rect"), 50, 30, 40, 20);
        const GraphicPtr g = f.add(QStringLiteral("rect"), 100, 70, 10, 10);
        f.page->setGraphicLocked(b->id(), true);
        const int entries = f.page->historyManager().historyLength();
        page_layout::alignGraphics(*f.page, {a->id(), b->id(), g->id()}, QString::fromLatin1(c.alignment));
        EXPECT_EQ(a->getPosition(), c.a);
        EXPECT_EQ(g->getPosition(), c.c);
        EXPECT_EQ(b->getPosition(), QPointF(50, 30)) << "locked graphics count but stay";
        f.page->undo();
        // The undone entry is still counted in the length, so the difference of 1 holds even after
        // the undo.
        EXPECT_EQ(f.page->historyManager().historyLength() - entries, 1);
        EXPECT_EQ(a->getPosition(), QPointF(10, 10));
        EXPECT_EQ(g->getPosition(), QPointF(100, 70));
    }
}

TEST(BasePage, AlignmentThatMovesNothingOrHasTooFewGraphicsRecordsNothing)
{
    PageFixture f;
    const GraphicPtr a = f.add(QStringLiteral("rect"), 10, 10), b = f.add(QStringLiteral("rect"), 10, 40);
    const int entries = f.page->historyManager().historyLength();
    // The four calls fail to move anything for different reasons: both graphics already share x =
    // 10, a single graphic has nothing to align to, "diagonal" is no known alignment, and two
    // graphics have none between them to distribute.
    page_layout::alignGraphics(*f.page, {a->id(), b->id()}, QStringLiteral("left"));
    page_layout::alignGraphics(*f.page, {a->id()}, QStringLiteral("top"));
    page_layout::alignGraphics(*f.page, {a->id(), b->id()}, QStringLiteral("diagonal"));
    page_layout::distributeGraphics(*f.page, {a->id(), b->id()}, QStringLiteral("vertical"));
    EXPECT_EQ(f.page->historyManager().historyLength(), entries);
}

TEST(BasePage, DistributionSpacesEvenlyBetweenTheFirstAndTheLast)
{
    PageFixture f;
    // Widths 10, 20, 10, 10 over 0..100: gap (100 - 50) / 3.
    const GraphicPtr first = f.add(QStringLiteral("rect"), 0, 0, 10, 10);
    const GraphicPtr locked = f.add(QStringLiteral("rect"), 15, 0, 20, 10);
    const GraphicPtr moved = f.add(QStringLiteral("rect"), 40, 0, 10, 10);
    const GraphicPtr last = f.add(QStringLiteral("rect"), 90, 0, 10, 10);
    f.page->setGraphicLocked(locked->id(), true);
    // The ids are passed from right to left, so the function has to order the graphics by position
    // itself.
    page_layout::distributeGraphics(*f.page, {last->id(), moved->id(), locked->id(), first->id()},
                                    QStringLiteral("horizontal"));
    EXPECT_EQ(first->getPosition(), QPointF(0, 0));
    EXPECT_EQ(locked->getPosition(), QPointF(15, 0)) << "a locked graphic stays";
    // The first ends at 10 and the gap is 16.67, so the locked graphic's slot would be 26.67 to
    // 46.67, and the next gap ends at 63.33. The tolerance leaves room for a position rounded to
    // 63.
    EXPECT_NEAR(moved->getPosition().x(), 10 + 50.0 / 3 + 20 + 50.0 / 3, 0.5)
        << "placed after where the locked one would have gone";
    EXPECT_EQ(last->getPosition(), QPointF(90, 0));
}

TEST(BasePage, ArrangementsNeverMoveLockedGraphics)
{
    PageFixture f;
    const GraphicPtr a = f.add(QStringLiteral("rect"), 0, 0, 20, 10);
    const GraphicPtr b = f.add(QStringLiteral("rect"), 300, 300, 20, 10);
    f.page->setGraphicLocked(b->id(), true);
    // Runs spacing and all three automatic layouts on the same pair. The layouts may resize as
    // well as move, which is why the locked graphic's size is checked too.
    page_layout::adjustSpacing(*f.page, {a->id(), b->id()}, 10, QStringLiteral("horizontal"));
    for (const char *type : {"grid", "flow", "circle"})
        page_layout::autoLayout(*f.page, {a->id(), b->id()}, QString::fromLatin1(type));
    EXPECT_EQ(b->getPosition(), QPointF(300, 300));
    EXPECT_EQ(b->getSize(), QSizeF(20, 10));
}

TEST(BasePage, ImportingGraphicsClearsTheHistory)
{
    PageFixture f;
    f.add();
    ASSERT_TRUE(f.page->canUndo());
    // An import replaces the graphics on the page: the one added before is gone, and n1 is all
    // that is left. The old undo entries go with it. Unlike fromJSON, it leaves the page dirty.
    f.page->importGraphics(QJsonArray{obj(R"({"id":"n1","type":"rect"})")});
    EXPECT_FALSE(f.page->canUndo());
    EXPECT_EQ(f.listIds(), QStringList{QStringLiteral("n1")});
    EXPECT_TRUE(f.page->isDirty());
}

TEST(BasePage, ADragIsOneEntryAndADragBackToTheStartIsNone)
{
    PageFixture f;
    const GraphicPtr a = f.add();
    const int entries = f.page->historyManager().historyLength();
    // The last argument marks a gesture. Ten moves with the same number merge into one entry, and
    // undoing it returns to where the first move began, not to the ninth step.
    for (int step = 1; step <= 10; ++step)
        f.page->moveGraphic(a->id(), step * 3, step, 1);
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 1);
    f.page->undo();
    EXPECT_EQ(a->getPosition(), QPointF(0, 0));
    f.page->redo();

    // After the redo the graphic is at (30, 10), where the second gesture both starts and ends.
    // Its entry cancels out, so the length stays as it was.
    f.page->moveGraphic(a->id(), 77, 77, 2);
    f.page->moveGraphic(a->id(), 30, 10, 2);
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 1);
}

// A graphic loaded with fractional geometry (the constructor keeps it) must
// come back exactly, not rounded by the setters, when a gesture is undone.
TEST(BasePage, UndoOfATransformRestoresFractionalGeometryExactly)
{
    PageFixture f;
    const GraphicPtr a = f.add(QStringLiteral("rect"), 10.25, 20.75, 100.5, 50.4, QStringLiteral("a"));
    const TransformSnapshot start = TransformSnapshot::of(*a);
    // Makes sure the setup kept the fractions, since whole numbers would let the later check pass
    // too easily. The snapshot holds x, y, width, height and rotation.
    ASSERT_EQ(start, (TransformSnapshot{10.25, 20.75, 100.5, 50.4, 0}));
    // Without a gesture number the move and the resize are separate entries, hence two undos and
    // two redos.
    f.page->moveGraphic(a->id(), 40, 30);
    f.page->resizeGraphic(a->id(), 120, 60);
    f.page->undo();
    f.page->undo();
    EXPECT_EQ(TransformSnapshot::of(*a), start);
    f.page->redo();
    f.page->redo();
    EXPECT_EQ(TransformSnapshot::of(*a), (TransformSnapshot{40, 30, 120, 60, 0}));
}

TEST(BasePage, GuideLinesAreSavedWithThePageAndStayOutOfTheHistory)
{
    PageFixture f;
    const QString v = page_guides::addGuideLine(*f.page, 120.5, QStringLiteral("vertical"));
    const QString h = page_guides::addGuideLine(*f.page, 300, QStringLiteral("horizontal"));
    ASSERT_FALSE(v.isEmpty());
    // The id carries the fixture's fixed clock time, and two guides made at that same moment must
    // still differ.
    EXPECT_TRUE(v.startsWith(QStringLiteral("guide-1700000000000-")));
    EXPECT_NE(v, h);
    // A refused guide is reported by an empty id: here an unknown direction, and then a position
    // that is not a number.
    EXPECT_TRUE(page_guides::addGuideLine(*f.page, 5, QStringLiteral("diagonal")).isEmpty());
    EXPECT_TRUE(page_guides::addGuideLine(*f.page, qQNaN(), QStringLiteral("vertical")).isEmpty());
    EXPECT_TRUE(page_guides::updateGuideLinePosition(*f.page, v, 140.25));
    EXPECT_FALSE(page_guides::updateGuideLinePosition(*f.page, QStringLiteral("missing"), 1));
    EXPECT_TRUE(page_guides::removeGuideLine(*f.page, h));
    // The first call has already removed the guide, so the second finds nothing and says so.
    EXPECT_FALSE(page_guides::removeGuideLine(*f.page, h));
    // Guide edits must be saved, so they mark the page dirty and announce an update, but they give
    // undo nothing to do.
    EXPECT_TRUE(f.page->isDirty());
    EXPECT_FALSE(f.page->canUndo());
    EXPECT_TRUE(f.events.contains(QStringLiteral("page_updated")));

    // This page has no event bus, and loading must work without one. The guide returns with its id
    // and with 140.25 unrounded.
    BasePage reloaded(nullptr, f.factory);
    EXPECT_TRUE(reloaded.fromJSON(f.page->toJSON()).ok());
    ASSERT_EQ(reloaded.getAllGuideLines().size(), 1u);
    EXPECT_EQ(*reloaded.getGuideLine(v), (GuideLine{v, 140.25, QStringLiteral("vertical"), {}}));
}

TEST(BasePage, UnusableGuideLinesAreLeftOutAndReported)
{
    PageFixture f;
    // Only the first of the six records is usable. The others have a position that is not a
    // number, an unknown direction, no id, a repeated id, or are no object at all, and each gives
    // one warning. A repeated guide id is dropped, whereas a repeated graphic id is renamed.
    const PageLoadReport report = f.page->fromJSON(obj(R"({"guideLines":[
        {"id":"a","position":10,"direction":"vertical","color":"#ff0000"},
        {"id":"b","position":"x","direction":"vertical"},
        {"id":"c","position":5,"direction":"sideways"},
        {"position":5,"direction":"horizontal"},
        {"id":"a","position":7,"direction":"horizontal"},
        7]})"));
    EXPECT_EQ(report.warnings.size(), 5);
    ASSERT_EQ(f.page->getAllGuideLines().size(), 1u);
    EXPECT_EQ(f.page->getGuideLine(QStringLiteral("a"))->color, QStringLiteral("#ff0000"));
    EXPECT_FALSE(f.page->isDirty());
}

TEST(BasePage, UndoingMovesEmitsTheRestoredPosition)
{
    PageFixture f;
    const GraphicPtr a = f.add();
    f.page->moveGraphic(a->id(), 40, 30);
    // Applies a turn from 0 to 90 degrees directly, with the same position and size on both sides,
    // so the last history entry is purely a rotation.
    f.page->applyChange(std::make_unique<TransformGraphicChange>(*f.page, a->id(),
                                                                 TransformSnapshot{40, 30, 100, 50, 0},
                                                                 TransformSnapshot{40, 30, 100, 50, 90}),
                        PageChange(PageChange::Kind::GraphicsTransformed, {a->id()}, PageChange::Rotation));
    f.events.clear();
    f.page->undo();
    EXPECT_TRUE(f.events.isEmpty()) << "a rotation-only change emits nothing";
    f.page->undo();
    ASSERT_EQ(f.events, QStringList{QStringLiteral("graphic_moved")});
    // The payload must carry the position after the undo, x = 0, and not the 40 that the undone
    // move had set.
    EXPECT_EQ(f.payloads.back().value(QStringLiteral("newPosition")).toMap().value(QStringLiteral("x")).toDouble(), 0);
}

TEST(BasePage, GroupingAndUngroupingAreUndoable)
{
    PageFixture f;
    const GraphicPtr a = f.add(), b = f.add(), c = f.add();
    const auto old = page_groups::groupGraphics(*f.page, {a->id()}, QStringLiteral("Old"));
    ASSERT_TRUE(old);
    const QString oldId = old->value(QStringLiteral("id")).toString();
    // a leaves the group "Old" for the new one, which empties "Old".
    const auto group = page_groups::groupGraphics(*f.page, {a->id(), b->id()}, QStringLiteral("Pumps"));
    ASSERT_TRUE(group);
    EXPECT_FALSE(f.page->groupManager().isGroup(oldId)) << "the emptied group is gone";
    const QString groupId = group->value(QStringLiteral("id")).toString();
    page_groups::ungroupGraphic(*f.page, groupId);
    EXPECT_FALSE(f.page->groupManager().isGroup(groupId));
    // Undo brings the group back under its old id, so ids held elsewhere still find it.
    f.page->undo();
    EXPECT_EQ(f.page->groupManager().getGroup(groupId)->value(QStringLiteral("name")).toString(),
              QStringLiteral("Pumps"));
    // Taking back the second grouping must also revive the group it had emptied.
    f.page->undo();
    EXPECT_TRUE(f.page->groupManager().isGroup(oldId));
    EXPECT_FALSE(page_groups::groupGraphics(*f.page, {QStringLiteral("missing")}).has_value());
}

TEST(BasePage, MovingAGroupIsOneEntry)
{
    PageFixture f;
    const GraphicPtr a = f.add(QStringLiteral("rect"), 10, 10), b = f.add(QStringLiteral("rect"), 20, 20);
    const GraphicPtr c = f.add(QStringLiteral("rect"), 30, 30);
    const auto outer = page_groups::groupGraphics(*f.page, {a->id()}, QStringLiteral("Outer"));
    const QString outerId = outer->value(QStringLiteral("id")).toString();
    // Nests b's group inside the outer one, while c stays outside both and must not move.
    f.page->groupManager().createGroup({b->id()}, QStringLiteral("Inner"), outerId);
    const int entries = f.page->historyManager().historyLength();
    page_groups::moveGroup(*f.page, outerId, 5, -3);
    EXPECT_EQ(a->getPosition(), QPointF(15, 7));
    EXPECT_EQ(b->getPosition(), QPointF(25, 17)) << "nested members move too";
    EXPECT_EQ(c->getPosition(), QPointF(30, 30));
    // Both members moved, yet a single undo should take the whole group back, so there is one
    // entry.
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 1);
    EXPECT_EQ(f.events.back(), QStringLiteral("group-moved"));
}

// Members turn rigidly: each centre goes round the group's centre and the
// angle grows, so a member centred on the group's centre stays in place.
TEST(BasePage, RotatingAGroupTurnsTheMembersAboutItsCentreInOneEntry)
{
    PageFixture f;
    f.add(QStringLiteral("rect"), 0, 0, 100, 20, QStringLiteral("bar"));
    f.add(QStringLiteral("rect"), 40, -40, 20, 20, QStringLiteral("dot"));
    const std::optional<QJsonObject> group = page_groups::groupGraphics(*f.page,
                                                                        {QStringLiteral("bar"), QStringLiteral("dot")});
    ASSERT_TRUE(group.has_value());
    const QString groupId = group->value(QStringLiteral("id")).toString();
    const int entries = f.page->historyManager().historyLength();
    // The pivot is the centre of the bar, so the bar only gains the angle and keeps its position.
    page_groups::rotateGroup(*f.page, groupId, 90, QPointF(50, 10));
    const GraphicPtr bar = f.page->findGraphicById(QStringLiteral("bar"));
    const GraphicPtr dot = f.page->findGraphicById(QStringLiteral("dot"));
    EXPECT_EQ(bar->getPosition(), QPointF(0, 0));
    EXPECT_EQ(bar->getRotation(), 90);
    // The dot's centre lies at (0, -40) from the pivot, which a quarter turn makes (40, 0). Half
    // of its 20 by 20 size then leads from the centre (90, 10) to the corner (80, 0).
    EXPECT_EQ(dot->getPosition(), QPointF(80, 0)) << "centre (50, -30) turned to (90, 10)";
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 1);
    f.page->undo();
    EXPECT_EQ(dot->getPosition(), QPointF(40, -40));
    EXPECT_EQ(bar->getRotation(), 0);
}

TEST(BasePage, GroupFlagsAndNamesChangeRecordsAndMembersAsOneEntry)
{
    PageFixture f;
    ASSERT_TRUE(
        f.page
            ->fromJSON(obj(R"({"graphics":[{"id":"a","type":"rect"},{"id":"b","type":"rect"},{"id":"c","type":"rect"}],
        "groups":[{"id":"outer","name":"outer","children":["inner","c"]},
                  {"id":"inner","name":"inner","children":["a","b"],"parentId":"outer"}]})"))
            .ok());
    const QString inner = QStringLiteral("inner");
    const QString outer = QStringLiteral("outer");
    const QString start = f.pageText();
    const int entries = f.page->historyManager().historyLength();
    // Reads a flag from the group's own record, so it can be checked separately from the flags of
    // the member graphics.
    auto flag = [&](const QString &id, const char *key) {
        return f.page->groupManager().getGroup(id)->value(QLatin1String(key)).toBool();
    };

    // Locking the outer group has to reach the nested group's record and the graphics of both.
    page_groups::setGroupLocked(*f.page, outer, true);
    EXPECT_TRUE(flag(outer, "locked"));
    EXPECT_TRUE(flag(inner, "locked"));
    for (const char *id : {"a", "b", "c"})
        EXPECT_TRUE(f.page->findGraphicById(QLatin1String(id))->getLocked()) << id;
    // Hiding still works on locked members. It stays within the inner group, so c, which belongs
    // directly to the outer one, remains visible.
    page_groups::setGroupVisible(*f.page, inner, false);
    EXPECT_FALSE(f.page->findGraphicById(QStringLiteral("a"))->getVisible());
    EXPECT_TRUE(f.page->findGraphicById(QStringLiteral("c"))->getVisible());
    // The name is trimmed before it is stored. A name of blanks alone and an unknown group are
    // refused without an entry, so the count grows by three: lock, hide and rename.
    EXPECT_TRUE(page_groups::renameGroup(*f.page, inner, QStringLiteral("  Pumps ")));
    EXPECT_EQ(f.page->groupManager().getGroup(inner)->value("name").toString(), QStringLiteral("Pumps"));
    EXPECT_FALSE(page_groups::renameGroup(*f.page, inner, QStringLiteral("   ")));
    EXPECT_FALSE(page_groups::renameGroup(*f.page, QStringLiteral("missing"), QStringLiteral("x")));
    EXPECT_EQ(f.page->historyManager().historyLength(), entries + 3);

    // History indexes start at 0, so entries - 1 is the position from before the three edits, and
    // one jump takes them all back.
    f.page->jumpToHistory(entries - 1);
    EXPECT_EQ(f.pageText(), start);
}

TEST(BasePage, GroupsWithACycleLoadWithoutHanging)
{
    PageFixture f;
    // The two groups name each other as parent and child, so walking down for members or up for
    // the root would never end without a check for groups already visited.
    const PageLoadReport report = f.page->fromJSON(obj(R"({
        "graphics":[{"id":"a","type":"rect"},{"id":"b","type":"rect"}],
        "groups":[{"id":"g1","name":"G1","children":["a","g2"],"parentId":"g2"},
                  {"id":"g2","name":"G2","children":["b","g1"],"parentId":"g1"},
                  {"id":"bad","children":"x"}]})"));
    EXPECT_FALSE(report.ok());
    const QStringList members = f.page->groupManager().getGroupMembers(QStringLiteral("g1"));
    EXPECT_TRUE(members.contains(QStringLiteral("a")));
    // In a cycle no group is a natural root, so the test asks only that some group comes back.
    EXPECT_FALSE(f.page->groupManager().getRootGroup(QStringLiteral("a")).isEmpty());
    EXPECT_FALSE(f.page->groupManager().isGroup(QStringLiteral("bad")));
}

TEST(BasePage, EditsMarkTheDirtyFlagAndEventsConsistently)
{
    PageFixture f;
    const GraphicPtr a = f.add();
    f.page->clearDirty();
    f.events.clear();
    ASSERT_TRUE(f.page->updateGraphic(a->id(), obj(R"({"style":{"opacity":0.5}})")));
    EXPECT_TRUE(f.page->isDirty());
    // One edit must send exactly one event, and its payload names the page so that a listener can
    // tell which page changed.
    EXPECT_EQ(f.events, QStringList{QStringLiteral("graphic_updated")});
    EXPECT_EQ(f.payloads.back().value(QStringLiteral("pageId")).toString(), f.page->id());
}

TEST(BasePage, DefaultPage)
{
    PageFixture f;
    const auto page = BasePage::createDefaultPage(&f.bus, f.factory);
    // The default page has a fixed id, unlike a new page, whose id is generated from time and
    // random characters.
    EXPECT_EQ(page->id(), QStringLiteral("page-1"));
    EXPECT_EQ(page->name(), QStringLiteral("Page1"));
    EXPECT_EQ(page->backgroundColor(), QStringLiteral("#808080"));
    EXPECT_EQ(page->layout().value(QStringLiteral("type")).toString(), QStringLiteral("free"));
}

} // namespace
} // namespace velmora
