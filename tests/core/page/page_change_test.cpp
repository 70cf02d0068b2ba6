/*
 * Checks what a page announces when it changes, and what listeners and scripts get to hear of it.
 * Edits run against a small page while a log collects the PageChange values, which are then
 * compared by kind, graphic ids and flags. Further tests cover live gesture steps that leave
 * history and the dirty mark alone, the flags computed from two JSON records, and the script
 * events the bridge derives from page changes. The last test looks at the history's own signal
 * without any page.
 */
#include "page_fixture.h"

#include "core/graphics/editor_events.h"
#include "core/page/page_changes.h"
#include "core/page/page_guides.h"
#include "core/page/page_zorder.h"
#include "core/page/page_groups.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using testing::PageFixture;
using Kind = PageChange::Kind;

// Records every change a page announces.
struct ChangeLog
{
    // The lambda holds this, and context is the receiver of the connection, so the connection ends
    // when the log is destroyed. A log that goes away before its page is therefore never called
    // again.
    explicit ChangeLog(BasePage &page)
    {
        QObject::connect(&page, &BasePage::changed, &context, [this](const PageChange &c) { changes << c; });
    }
    QObject context;
    QList<PageChange> changes;
};

// A page with two graphics "a" and "b" grouped, and "c" alone.
struct ChangeFixture : PageFixture
{
    // The base class has already built the page when this body runs. The ids are set by hand so
    // that the tests can name them, while the id of the group is generated and has to be read from
    // the returned record.
    ChangeFixture()
    {
        add(QStringLiteral("rect"), 0, 0, 100, 50, QStringLiteral("a"));
        add(QStringLiteral("rect"), 200, 0, 100, 50, QStringLiteral("b"));
        add(QStringLiteral("rect"), 400, 0, 100, 50, QStringLiteral("c"));
        groupId = page_groups::groupGraphics(*page, {QStringLiteral("a"), QStringLiteral("b")})
                      ->value(QStringLiteral("id"))
                      .toString();
    }
    QString groupId;
};

TEST(PageChange, EachOperationAnnouncesOnceWithItsKindIdsAndFlags)
{
    // Each row runs one operation and gives the change it must announce last; operations that
    // don't need the group id take it as an unnamed argument.
    struct Case
    {
        const char *name;
        std::function<void(BasePage &, const QString &groupId)> operation;
        Kind kind;
        QStringList ids;
        PageChange::Flags flags;
    };
    const QString a = QStringLiteral("a"), c = QStringLiteral("c");
    // Bringing "a" to the front names all three graphics, in the order b, c, a with the moved one
    // last. Renaming the group lists no graphics, while ungrouping or moving it lists both
    // members. The group move carries two flags, as the members' positions change along with the
    // group.
    const Case cases[] = {
        {"style update",
         [](BasePage &p, auto &) {
             (void)p.updateGraphic("c", {{"style", QJsonObject{{"opacity", 0.5}}}});
         },
         Kind::GraphicsChanged,
         {c},
         PageChange::Style},
        {"custom property update",
         [](BasePage &p, auto &) {
             (void)p.updateGraphic("c", {{"config", QJsonObject{{"customProps", QJsonObject{{"text", "x"}}}}}});
         },
         Kind::GraphicsChanged,
         {c},
         PageChange::Content},
        {"move",
         [](BasePage &p, auto &) { p.moveGraphic("c", 10, 10); },
         Kind::GraphicsTransformed,
         {c},
         PageChange::Position},
        {"resize",
         [](BasePage &p, auto &) { p.resizeGraphic("c", 10, 10); },
         Kind::GraphicsTransformed,
         {c},
         PageChange::Size},
        {"lock",
         [](BasePage &p, auto &) { p.setGraphicLocked("c", true); },
         Kind::GraphicsChanged,
         {c},
         PageChange::VisibilityLock},
        {"bring to front",
         [](BasePage &p, auto &) { page_zorder::bringToFront(p, "a"); },
         Kind::GraphicsChanged,
         {QStringLiteral("b"), c, a},
         PageChange::ZOrder},
        {"remove", [](BasePage &p, auto &) { p.removeGraphic("c"); }, Kind::GraphicsRemoved, {c}, {}},
        {"page property",
         [](BasePage &p, auto &) {
             (void)p.updatePageProperties({{"name", "x"}});
         },
         Kind::PageProperties,
         {},
         PageChange::PageProperties},
        {"guide", [](BasePage &p, auto &) { page_guides::addGuideLine(p, 10, "vertical"); }, Kind::Guides, {}, {}},
        {"add to group",
         [](BasePage &p, const QString &g) { page_groups::addToGroup(p, "c", g); },
         Kind::GroupsChanged,
         {c},
         PageChange::Group},
        {"rename group",
         [](BasePage &p, const QString &g) { page_groups::renameGroup(p, g, "n"); },
         Kind::GroupsChanged,
         {},
         PageChange::Group},
        {"ungroup",
         [](BasePage &p, const QString &g) { page_groups::ungroupGraphic(p, g); },
         Kind::GroupDeleted,
         {a, QStringLiteral("b")},
         PageChange::Group},
        {"move group",
         [](BasePage &p, const QString &g) { page_groups::moveGroup(p, g, 5, 0); },
         Kind::GroupTransformed,
         {a, QStringLiteral("b")},
         PageChange::Group | PageChange::Position},
        {"batch edit",
         [](BasePage &p, auto &) {
             (void)p.mutate({"a", "c"}, [](const std::vector<GraphicPtr> &gs) {
                 // Both graphics go from 100 by 50 to 1 by 1 inside one mutate call, so there is
                 // one change with the Size flag, and its ids follow the order of the request.
                 for (const GraphicPtr &g : gs)
                     g->setSize(1, 1);
                 return Status();
             });
         },
         Kind::GraphicsChanged,
         {a, c},
         PageChange::Size},
        {"undo of a move",
         [](BasePage &p, auto &) {
             // This row announces twice, once for the move and once for the undo. The expected
             // values describe the undo, which carries the same kind, id and flag as the move it
             // takes back.
             p.moveGraphic("c", 10, 10);
             p.undo();
         },
         Kind::GraphicsTransformed,
         {c},
         PageChange::Position},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        // A new page for each row keeps one operation from influencing the next. The log is
        // attached after the page is filled, so the adds and the grouping aren't counted.
        ChangeFixture f;
        ChangeLog log(*f.page);
        const bool undoCase = QByteArray(tc.name) == "undo of a move";
        tc.operation(*f.page, f.groupId);
        // QList::last() needs a non-empty list, so each row of the table must describe an
        // operation that announces something.
        const PageChange &last = log.changes.last();
        EXPECT_EQ(log.changes.size(), undoCase ? 2 : 1);
        EXPECT_EQ(int(last.kind), int(tc.kind));
        EXPECT_EQ(last.graphicIds, tc.ids);
        EXPECT_EQ(last.flags, tc.flags);
        EXPECT_FALSE(last.isLiveOnly());
    }
}

TEST(PageChange, GestureStepsAreLiveOnlyAndTheReleaseRecordsOnce)
{
    PageFixture f;
    const GraphicPtr g = f.add();
    // The add has already marked the page and sent events, so both are reset here. The history
    // isn't, which is why it still has one entry after the gesture.
    f.page->clearDirty();
    f.events.clear();
    ChangeLog log(*f.page);
    // The snapshot has to be taken before the first step: the live steps overwrite the position,
    // and the recorded change needs the place where the gesture began.
    const TransformSnapshot start = TransformSnapshot::of(*g);
    // The steps put the graphic at x = 10, 20 and 30. Each one is announced to listeners, but none
    // is recorded.
    for (int step = 1; step <= 3; ++step)
        f.page->changeLive({g->id()}, PageChange::Position, [&] { g->setPosition(step * 10, 0); });

    ASSERT_EQ(log.changes.size(), 3);
    for (const PageChange &change : log.changes) {
        EXPECT_TRUE(change.isLiveOnly());
        EXPECT_EQ(change.graphicIds, QStringList{g->id()});
    }
    EXPECT_EQ(f.page->historyManager().historyLength(), 1) << "only the add";
    EXPECT_FALSE(f.page->isDirty());
    EXPECT_TRUE(f.events.isEmpty()) << "scripts hear the release, not the steps";

    // The graphic already stands at x = 30, so the release records the whole way from the start
    // snapshot to the current state as one entry. A single undo then goes back to 0, 0 and doesn't
    // stop at 10 or 20.
    f.page->applyChange(std::make_unique<TransformGraphicChange>(*f.page, g->id(), start, TransformSnapshot::of(*g)),
                        PageChange(Kind::GraphicsChanged, {g->id()}, PageChange::Position));
    EXPECT_EQ(f.page->historyManager().historyLength(), 2);
    EXPECT_TRUE(f.page->isDirty());
    EXPECT_EQ(f.events, QStringList{QStringLiteral("graphic_updated")});
    f.page->undo();
    EXPECT_EQ(g->getPosition(), QPointF(0, 0));
}

TEST(PageChange, FlagsBetweenRecordsNameTheAspectsThatDiffer)
{
    PageFixture f;
    const GraphicPtr g = f.add();
    // The record is taken before the two setters run, so the comparison sees rotation and
    // visibility differ and nothing else. Visibility shares its flag with the lock, and two equal
    // records give no flags.
    const QJsonObject before = g->toJSON();
    g->setRotation(30);
    g->setVisible(false);
    EXPECT_EQ(PageChange::flagsBetween(before, g->toJSON()), PageChange::Rotation | PageChange::VisibilityLock);
    EXPECT_EQ(PageChange::flagsBetween(before, before), PageChange::Flags());
}

TEST(PageEventBridge, DerivesTheScriptEventsOfChangesTheBusNeverHeardFromThePageBefore)
{
    ChangeFixture f;
    // Building the fixture has already filled the list through the adds, so it's emptied before
    // the group is moved.
    f.events.clear();
    page_groups::moveGroup(*f.page, f.groupId, 5, 6);
    // Each of the two members is reported first and the group once at the end, so the last payload
    // belongs to "group-moved". Only events was cleared above, so the two lists no longer match by
    // index, though their last entries still do.
    EXPECT_EQ(f.events, (QStringList{QStringLiteral("graphic_updated"), QStringLiteral("graphic_updated"),
                                     QStringLiteral("group-moved")}));
    const QVariantMap moved = f.payloads.last();
    EXPECT_EQ(moved.value(QStringLiteral("groupId")).toString(), f.groupId);
    EXPECT_EQ(moved.value(QStringLiteral("dx")).toDouble(), 5);
    EXPECT_EQ(moved.value(QStringLiteral("pageId")).toString(), f.page->id());

    QStringList all;
    QList<QVariantMap> payloads;
    // These handlers are added after the group move and so hear only what follows. The event name
    // is copied into each lambda because the loop variable is gone when the bus calls it.
    for (const QString &event : {Events::GROUP_CREATED, Events::PAGE_UPDATED}) {
        f.bus.on(event, [&, event](const QVariant &p) {
            all << event;
            payloads << p.toMap();
        });
    }
    // One duplication sends two events in a fixed order, which the payload indexes below depend
    // on: 0 is the new group, 1 the page update.
    ASSERT_TRUE(f.page->duplicateGroup(f.groupId));
    ASSERT_EQ(all, (QStringList{Events::GROUP_CREATED, Events::PAGE_UPDATED}));
    EXPECT_TRUE(payloads[0].value(QStringLiteral("isDuplicate")).toBool());
    EXPECT_EQ(payloads[1].value(QStringLiteral("change")).toString(), QStringLiteral("group_duplicate"));

    all.clear();
    payloads.clear();
    // The page imports its own record, so its content is meant to stay the same, yet the import is
    // still announced and still counts as an unsaved change.
    f.page->importRecord(f.page->toJSON());
    ASSERT_EQ(all, QStringList{Events::PAGE_UPDATED});
    EXPECT_EQ(payloads[0].value(QStringLiteral("change")).toString(), QStringLiteral("import"));
    EXPECT_TRUE(f.page->isDirty());
}

TEST(HistoryManager, EveryListenerHearsEachChange)
{
    HistoryManager history;
    int first = 0, second = 0;
    // Both connections share the signal and the receiver and differ only in their counter, so a
    // second listener that replaced the first would leave first at 0.
    QObject::connect(&history, &HistoryManager::changed, &history, [&] { ++first; });
    QObject::connect(&history, &HistoryManager::changed, &history, [&] { ++second; });
    history.startBatch();
    history.endBatch();
    EXPECT_EQ(first, 0) << "an empty batch records nothing";
    // The history is empty at this point, and clearing it still signals once to each listener.
    history.clearHistory();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

} // namespace
} // namespace velmora
