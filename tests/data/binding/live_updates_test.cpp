/*
 * Runs live values through BindingManager and GraphicStoreBindingAccess into a real graphic store,
 * to show that they reach the graphics without counting as edits. The fixture builds a page of
 * twelve bound graphics, and the tests push batches and then compare the page's saved form,
 * history and dirty flag with what they were before. Values are read back through
 * effectiveValue(), which sees live values that toJSON() leaves out.
 */
#include "data/binding/binding_manager.h"
#include "data/binding/graphic_store_binding_access.h"

#include "core/page/base_page.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace velmora::data {
namespace {

// A small plant page: pumps, labels and buttons bound to a handful of tags.
struct LivePage : velmora::testing::StoreFixture
{
    // The order matters: the access object's callback appends to repaints, and the manager works
    // through access, so each is declared after what it uses.
    std::vector<QStringList> repaints;
    GraphicStoreBindingAccess access{*graphics, [this](const QStringList &ids) { repaints.push_back(ids); }};
    BindingManager manager;
    QStringList ids;

    LivePage()
    {
        manager.setGraphicAccess(&access);
        const char *types[] = {"rect", "button", "label"};
        // The remainders spread the cases. For example, graphic 4 is a button on tag-4, bound to
        // style.fill and visible, with decimal_2; graphic 1 is on tag-1, bound to the text
        // property, with no format.
        for (int i = 0; i < 12; ++i) {
            const GraphicPtr g = add(i * 40, i * 30, QLatin1String(types[i % 3]));
            ids << g->id();
            const QString tag = QStringLiteral("tag-%1").arg(i % 5);
            manager.bind(g->id(), tag, tag,
                         {i % 2 ? QStringLiteral("config.customProps.text") : QStringLiteral("config.style.fill"),
                          QStringLiteral("visible")},
                         {{}, {}, i % 4 == 0 ? QStringLiteral("decimal_2") : QString()});
        }
        BindingRecord record;
        record.enabled = true;
        record.dataSource = QStringLiteral("ds-plant");
        EXPECT_TRUE(graphics->setBindingRecord(ids[0], record));
    }
};

TEST(LiveUpdates, TwoHundredValuesLeaveHistoryDirtyFlagAndSavedPageAlone)
{
    LivePage f;
    BasePage &page = *f.pages->currentPage();
    // Cleared after the setup, so a dirty flag at the end can come only from the updates.
    page.clearDirty();
    const QByteArray saved = QJsonDocument(page.toJSON()).toJson();
    const int entries = page.historyManager().historyLength();
    const bool canUndo = page.historyManager().canUndo();

    const char *qualities[] = {"good", "uncertain", "bad", "stale", "good"};
    // Each batch holds one tag, and each of the five tags has graphics on the page, so 200 batches
    // give 200 repaints.
    for (int i = 0; i < 200; ++i) {
        f.manager.handleBatchUpdate({{QStringLiteral("tag-%1").arg(i % 5), i * 1.5, QLatin1String(qualities[i % 5])}});
    }

    EXPECT_EQ(QJsonDocument(page.toJSON()).toJson(), saved);
    EXPECT_EQ(page.historyManager().historyLength(), entries);
    EXPECT_EQ(page.historyManager().canUndo(), canUndo);
    EXPECT_FALSE(page.isDirty());
    EXPECT_EQ(f.repaints.size(), 200u);

    const GraphicPtr text = f.graphics->getGraphicById(f.ids[1]);
    // The last step that reaches tag-1 is 196, giving 294. For tag-4 it is 199, and 298.5 is shown
    // as 298.50 by the format, which applies to both of that graphic's paths.
    EXPECT_EQ(text->effectiveValue(QStringLiteral("customProps.text")).toDouble(), 196 * 1.5);
    const GraphicPtr fill = f.graphics->getGraphicById(f.ids[4]);
    EXPECT_EQ(fill->effectiveValue(QStringLiteral("style.fill")).toString(), QStringLiteral("298.50"));
    EXPECT_EQ(fill->effectiveValue(QStringLiteral("visible")).toString(), QStringLiteral("298.50"));
}

TEST(LiveUpdates, ValuesForRemovedGraphicsAreDropped)
{
    LivePage f;
    // Nothing here unbinds the graphic, so the value for tag-0 has to be dropped for it while
    // graphics 5 and 10, on the same tag, still get it.
    f.graphics->removeGraphic(f.ids[0]);
    f.manager.handleBatchUpdate({{QStringLiteral("tag-0"), 1}});
    ASSERT_EQ(f.repaints.size(), 1u);
    EXPECT_FALSE(f.repaints[0].contains(f.ids[0]));
    EXPECT_TRUE(f.repaints[0].contains(f.ids[5]));
}

} // namespace
} // namespace velmora::data
