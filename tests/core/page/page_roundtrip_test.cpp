/*
 * Tests that pages survive saving, loading and long runs of edits without drifting. Each test
 * loads a generated page record and compares complete saves as bytes, so a difference in any saved
 * value counts. One covers a large page with graphics of an unknown type, one the revision counter
 * across loads, and one applies random edits before walking the history to its start and back. All
 * of them use pages without an event bus.
 */
#include "mixed_page.h"

#include "core/page/base_page.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

// QJsonObject keeps its keys sorted, so equal content gives equal bytes however the page built its
// objects.
QByteArray saved(const BasePage &page)
{
    return QJsonDocument(page.toJSON()).toJson(QJsonDocument::Compact);
}

TEST(PageRoundTrip, AMixedPageOfFiveThousandGraphicsSavesByteStable)
{
    GraphicFactory factory;
    testing::registerPlainTypes(factory);
    BasePage first(nullptr, factory);
    // Of the 5000 graphics, 1000 have the unregistered type, and the load must still report ok and
    // keep them all.
    const PageLoadReport report = first.fromJSON(testing::mixedPageRecord(5000));
    ASSERT_TRUE(report.ok()) << qPrintable(report.warnings.join(QLatin1Char('\n')));
    ASSERT_EQ(first.graphics().size(), 5000u);
    const QByteArray firstSave = saved(first);

    // The comparison is between two saves and not with the generated record, so a first load may
    // normalise the input, but from then on the bytes must stay the same.
    BasePage second(nullptr, factory);
    second.fromJSON(QJsonDocument::fromJson(firstSave).object());
    EXPECT_EQ(saved(second), firstSave);
    EXPECT_TRUE(firstSave.contains("vendor-gauge")) << "graphics of an unregistered type survive";
}

TEST(PageRoundTrip, LoadingARecordAdvancesTheChangeRevision)
{
    GraphicFactory factory;
    testing::registerPlainTypes(factory);
    BasePage page(nullptr, factory);
    const quint64 before = page.changeRevision();
    page.fromJSON(testing::mixedPageRecord(3));
    const quint64 loaded = page.changeRevision();
    EXPECT_GT(loaded, before) << "caches keyed by the revision would keep the old graphics";
    // The same record is loaded again, so the revision has to advance because a load took place
    // and not because the content differs.
    page.fromJSON(testing::mixedPageRecord(3));
    EXPECT_GT(page.changeRevision(), loaded);
}

// Random edits with random undo and redo: walking the history back to the
// start gives the original page, and forward again the state before the walk.
TEST(PageHistoryFuzz, FullUndoReturnsTheOriginalPage)
{
    GraphicFactory factory;
    testing::registerPlainTypes(factory);
    // Registered here, so the fuzz exercises history rather than the kept records of unknown types.
    GraphicTypeInfo gauge;
    gauge.type = QStringLiteral("vendor-gauge");
    gauge.constructor = [](double x, double y, double w, double h) {
        return std::make_shared<BaseGraphic>(QStringLiteral("vendor-gauge"), x, y, w, h);
    };
    factory.registerGraphic(gauge);
    BasePage page(nullptr, factory);
    page.fromJSON(testing::mixedPageRecord(40));
    // The limit lies far above the 2000 steps below, so no early entry is dropped. With a dropped
    // entry the walk back couldn't reach the original page.
    page.historyManager().setMaxHistoryLength(100000);
    const QByteArray original = saved(page);

    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(20261215);
    // Gives a value from 0 to n - 1; the lower bound of 1 avoids a division by zero when n is 0.
    auto pick = [&](int n) { return int(random() % unsigned(std::max(1, n))); };
    // An empty page gives an empty id, so the edits below must also cope with an id that matches
    // nothing.
    auto anyId = [&]() -> QString {
        if (page.graphics().empty())
            return {};
        return page.graphics()[size_t(pick(int(page.graphics().size())))]->id();
    };
    // The ids are drawn independently, so a list can name the same graphic twice.
    auto someIds = [&](int n) {
        QStringList ids;
        for (int i = 0; i < n; ++i)
            ids << anyId();
        return ids;
    };
    static const char *types[] = {"rect", "label", "button"};

    for (int step = 0; step < 2000; ++step) {
        const QString id = anyId();
        // Values 0 to 14 have their own case and only 15 reaches the default, so undo and redo
        // each get about one step in sixteen.
        switch (pick(16)) {
        case 0:
            page.addGraphic(factory.createGraphic(QLatin1String(types[pick(3)]), pick(1800), pick(1000)).takeValue());
            break;
        case 1:
            page.removeGraphic(id);
            break;
        case 2:
            page.removeGraphics(someIds(3));
            break;
        case 3:
            page.moveGraphic(id, pick(1900), pick(1000), pick(3) == 0 ? 7 : -1);
            break;
        case 4:
            page.resizeGraphic(id, pick(300), pick(300));
            break;
        case 5:
            page.updateGraphic(id,
                               {{QStringLiteral("geometry"), QJsonObject{{QStringLiteral("rotation"), pick(360)}}}});
            break;
        case 6:
            page.updateGraphic(id,
                               {{QStringLiteral("style"), QJsonObject{{QStringLiteral("k%1").arg(pick(4)), pick(9)}}}});
            break;
        case 7:
            // Two to four ids are drawn, perhaps with repeats. The 40 loaded graphics come without
            // groups, so groups first arise here.
            page.groupGraphics(someIds(2 + pick(3)));
            break;
        case 8:
            // The drawn graphic may belong to no group, so this also exercises the call with
            // whatever the lookup gives in that case.
            page.ungroupGraphic(page.groupManager().getGroupForGraphic(id));
            break;
        case 9:
            // The target runs from -10 to 49, so it can fall before the start and beyond the end
            // of the list.
            page.reorderGraphic(id, pick(60) - 10);
            break;
        case 10:
            page.toggleGraphicLock(id);
            break;
        case 11:
            page.duplicateGraphic(id);
            break;
        case 12:
            page.duplicateGroup(page.groupManager().getGroupForGraphic(id));
            break;
        case 13:
            page.updatePageProperties({{QStringLiteral("name"), QStringLiteral("n%1").arg(pick(5))}});
            break;
        case 14:
            page.undo();
            break;
        default:
            page.redo();
            break;
        }
    }
    // The state and the position are saved before the walk. The position needn't be the newest
    // entry, since the last steps may have been undos.
    const QByteArray current = saved(page);
    const int cursor = page.historyManager().currentIndex();
    // Guards against a run in which most edits did nothing and the comparison below would prove
    // little.
    ASSERT_GT(page.historyManager().historyLength(), 100);

    // Index -1 stands before the first entry, where all edits are undone. Going back to the saved
    // cursor then has to redo exactly the edits that were in effect.
    page.jumpToHistory(-1);
    EXPECT_EQ(saved(page), original);
    page.jumpToHistory(cursor);
    EXPECT_EQ(saved(page), current);
}

} // namespace
} // namespace velmora
