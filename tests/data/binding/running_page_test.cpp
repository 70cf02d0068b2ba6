/*
 * Joins ScadaDataManager, BindingManager and the graphic store to follow one page from start to
 * stop. Starting the page reaches the page listener, which binds the page's records and so
 * subscribes their tags. A tag change on the data manager's bus then ends up as a live value in
 * the graphic, and stopping the page undoes the bindings.
 */
#include "data/binding/binding_manager.h"
#include "data/binding/graphic_store_binding_access.h"
#include "data/pipeline/scada_data_manager.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

namespace velmora::data {
namespace {

// The window's wiring: the data manager tells the binding manager which page
// runs, and the page's plain tag bindings update the shown graphics.
TEST(RunningPage, StartingAPageBindsItsTagsAndStoppingUnbindsThem)
{
    velmora::testing::StoreFixture f;
    const GraphicPtr g = f.add();
    GraphicStoreBindingAccess access(*f.graphics);
    BindingManager bindings;
    bindings.setGraphicAccess(&access);
    QStringList subscribed, unsubscribed;
    bindings.setTagHandler(
        {[&](const QStringList &t) { subscribed << t; }, [&](const QStringList &t) { unsubscribed << t; }});
    ScadaDataManager data({f.clock, nullptr, nullptr, {}});
    bindings.setEventBus(&data.eventBus());
    // Called with the group on start and with null on stop. Unbinding comes first in both cases,
    // so bindings of a former page never mix with those of the next.
    data.setPageListener([&](const PageDataSourceGroup *group) {
        bindings.unbindAll();
        if (group)
            bindings.bindPage(*group);
    });

    PageDataSourceGroup group;
    group.pageId = QStringLiteral("p");
    GraphicBindingRecord record;
    record.graphicId = g->id();
    record.tagId = QStringLiteral("T");
    // A path set in the record is used in place of the default text property. Reading it back
    // through effectiveValue() leaves out the "config." part.
    record.propertyPath = QStringLiteral("config.customProps.label");
    group.graphicBindings = {record};
    data.initPage(group);
    EXPECT_EQ(subscribed, QStringList{"T"});

    // The value can be read as soon as the emit returns, with no turn of the event loop between.
    data.eventBus().emitTagChange({QStringLiteral("T"), 21.5});
    EXPECT_EQ(g->effectiveValue(QStringLiteral("customProps.label")).toDouble(), 21.5);

    data.destroyPage();
    EXPECT_EQ(unsubscribed, QStringList{"T"});
    EXPECT_FALSE(bindings.hasBinding(g->id()));
}

} // namespace
} // namespace velmora::data
