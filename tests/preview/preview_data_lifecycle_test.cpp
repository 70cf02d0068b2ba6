/*
 * Follows live data for a previewed page from the stored source declarations to the counted tag
 * subscriptions. Starting the lifecycle builds binding records from the page's graphics, stores
 * them with the page's source group and makes the data manager announce that group. The fixture's
 * listener passes it to the binding manager, whose tag handler then acquires or releases tags in
 * the counter. Tests start the lifecycle on a page and read the bindings and the counter, with no
 * server involved.
 */
#include "mixed_page.h"

#include "core/base/virtual_clock.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "data/binding/binding_manager.h"
#include "data/pipeline/scada_data_manager.h"
#include "data/realtime/tag_subscription_counter.h"
#include "preview/preview_data_lifecycle.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A window's live-data layer whose tag subscriptions are counted as the
// real-time store counts them.
class PreviewDataLifecycleTest : public ::testing::Test
{
protected:
    PreviewDataLifecycleTest()
    {
        testing::registerPlainTypes(factory);
        // Every acquire and release goes through the counter, so the list of counted tags shows
        // what a real connection would be asked to follow.
        bindings.setTagHandler({[this](const QStringList &tags) { subscriptions.acquire(tags); },
                                [this](const QStringList &tags) { subscriptions.release(tags); }});
        bindings.setEventBus(&data.eventBus());
        data.setPageListener([this](const data::PageDataSourceGroup *group) {
            // The old page is unbound before the new one is bound, so its tags are released and do
            // not pile up across page switches. A null group means that no page is active and
            // leaves everything unbound.
            bindings.unbindAll();
            if (group)
                bindings.bindPage(*group);
        });
    }

    // A page with one source "src-<id>" of the given tags and a graphic bound to it.
    std::unique_ptr<BasePage> pageWithSource(const QString &id, const QStringList &tags)
    {
        // All names derive from the id: page "a" with tag "T1" gets source "src-a", a variable
        // named "T1-name" and a graphic "a-value".
        const QString source = QStringLiteral("src-") + id;
        QJsonArray variables;
        for (const QString &tag : tags) {
            const QString name = tag + QStringLiteral("-name");
            variables.append(QJsonObject{{"tagId", tag}, {"tagName", name}, {"dataSourceId", source}});
        }
        const QJsonObject group{{"pageId", id},
                                {"dataSources", QJsonArray{QJsonObject{{"id", source}, {"type", "static"}}}},
                                {"variables", variables}};
        auto page = std::make_unique<BasePage>(nullptr, factory);
        page->fromJSON({{"id", id}, {"name", id}, {"dataSource", group}});
        GraphicPtr g = factory.createGraphic(QStringLiteral("label"), 0, 0, 100, 30).takeValue();
        g->setId(id + QStringLiteral("-value"));
        page->addGraphic(g);
        // The binding names the whole source and neither a tag nor a property, so the graphic
        // follows every variable of that source and the property is left to the default. The
        // graphic has to be on the page first because it is looked up by id.
        page->updateGraphic(g->id(), {{"dataSource", QJsonObject{{"enabled", true}, {"dataSource", source}}}});
        return page;
    }

    QStringList subscribed() const { return subscriptions.countedIds(); }

    VirtualClock clock{1700000000000};
    GraphicFactory factory;
    data::ScadaDataManager data{{clock, nullptr, nullptr, {}}};
    data::BindingManager bindings;
    realtime::TagSubscriptionCounter subscriptions;
    // Declared last, so it is destroyed before the data manager and the bindings it points to.
    PreviewDataLifecycle lifecycle{{nullptr, &data, &bindings, nullptr}};
};

TEST_F(PreviewDataLifecycleTest, BindingsAreBuiltFromTheGraphicsWithTheTextAsDefaultPath)
{
    auto page = pageWithSource(QStringLiteral("a"), {QStringLiteral("T1"), QStringLiteral("T2")});
    // A graphic without a data source must yield no record, which is why only one is expected.
    GraphicPtr unbound = factory.createGraphic(QStringLiteral("rect"), 0, 0, 10, 10).takeValue();
    page->addGraphic(unbound);

    const QList<data::GraphicBindingRecord> built = PreviewDataLifecycle::buildGraphicBindingsFromPage(*page);
    ASSERT_EQ(built.size(), 1);
    EXPECT_EQ(built[0].graphicId, "a-value");
    EXPECT_EQ(built[0].dataSourceId, "src-a");
    EXPECT_EQ(built[0].propertyPath, "config.customProps.text");

    // Reset here because building the page may have marked it as changed. Storing the built
    // records during the start must not mark it again.
    page->clearDirty();
    lifecycle.initDataSourceLifecycle(*page, QStringLiteral("demo"), QStringLiteral("Test"));
    const std::vector<data::TagBinding> tags = bindings.getGraphicBindings(QStringLiteral("a-value"));
    // One record becomes two tag bindings, one for each variable the source declares.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].propertyPath, "config.customProps.text");
    EXPECT_EQ(tags[0].tagName, "T1-name");
    // The built records are kept with the page's group.
    EXPECT_EQ(page->property(QStringLiteral("dataSource")).toObject().value(u"graphicBindings").toArray().size(), 1);
    EXPECT_FALSE(page->isDirty());
}

TEST_F(PreviewDataLifecycleTest, APageWithoutDataSourcesStartsNothingAndBindsNothing)
{
    auto page = std::make_unique<BasePage>(nullptr, factory);
    page->fromJSON({{"id", "plain"}, {"name", "plain"}});
    lifecycle.initDataSourceLifecycle(*page, QStringLiteral("demo"), QStringLiteral("Test"));
    EXPECT_TRUE(bindings.boundGraphicIds().isEmpty());
    EXPECT_TRUE(subscribed().isEmpty());
    // The manager has not been given a page at all, as opposed to holding one without bindings.
    EXPECT_TRUE(data.dataSourceManager().pageId().isEmpty());
    EXPECT_FALSE(lifecycle.running());
}

TEST_F(PreviewDataLifecycleTest, EveryShownPageRunsItsOwnTagsAndLeavingReleasesThemAll)
{
    auto overview = pageWithSource(QStringLiteral("overview"), {QStringLiteral("T1"), QStringLiteral("T2")});
    auto pumps = pageWithSource(QStringLiteral("pumps"), {QStringLiteral("P1")});

    // The second start follows without a destroy in between, so a start has to release the earlier
    // page's tags by itself.
    lifecycle.initDataSourceLifecycle(*overview, QStringLiteral("demo"), QStringLiteral("Test"));
    EXPECT_EQ(subscribed(), (QStringList{"T1", "T2"}));

    // A page link (or the carousel) shows another page: its tags replace the first page's.
    lifecycle.initDataSourceLifecycle(*pumps, QStringLiteral("demo"), QStringLiteral("Test"));
    EXPECT_EQ(subscribed(), QStringList{"P1"});
    EXPECT_EQ(data.dataSourceManager().pageId(), "pumps");

    lifecycle.destroyDataSourceLifecycle();
    EXPECT_TRUE(subscribed().isEmpty());
    EXPECT_TRUE(bindings.boundGraphicIds().isEmpty());
}

// The editor's data tab binds a graphic to one tag it picked, on any page.
TEST_F(PreviewDataLifecycleTest, AGraphicsOwnTagIsFollowedAloneAndNeedsNoDeclaredSource)
{
    // Unlike the binding made by pageWithSource, this one carries a payload with a tag of its own
    // and a display format.
    const auto ownTag = [](const char *source, const char *tag) {
        return QJsonObject{{"enabled", true},
                           {"dataSource", QLatin1String(source)},
                           {"type", "tag"},
                           {"payload", QJsonObject{{"tagId", QLatin1String(tag)}, {"format", "percent"}}}};
    };
    struct Case
    {
        const char *name;
        std::unique_ptr<BasePage> page;
        const char *source;
    };
    auto plain = std::make_unique<BasePage>(nullptr, factory);
    plain->fromJSON({{"id", "plain"}, {"name", "plain"}});
    GraphicPtr label = factory.createGraphic(QStringLiteral("label"), 0, 0, 100, 30).takeValue();
    label->setId(QStringLiteral("plain-value"));
    plain->addGraphic(label);
    // The two cases differ in what the page declares: the first has no source group, so the tag
    // has to work without one, and the second has a source that would also bring in T1.
    Case cases[] = {
        {"a page that declares no source", std::move(plain), "device-tags"},
        {"a page whose source lists other tags too",
         pageWithSource(QStringLiteral("a"), {QStringLiteral("T1"), QStringLiteral("T2")}), "src-a"},
    };
    // Taken by reference because a case owns its page through a unique pointer and can't be
    // copied.
    for (Case &c : cases) {
        const QString graphicId = c.page->graphics().front()->id();
        // In the second case this replaces the binding to the whole of "src-a", so T1 must
        // disappear although the source still lists it.
        c.page->updateGraphic(graphicId, {{"dataSource", ownTag(c.source, "T2")}});
        lifecycle.initDataSourceLifecycle(*c.page, QStringLiteral("demo"), QStringLiteral("Test"));
        const std::vector<data::TagBinding> tags = bindings.getGraphicBindings(graphicId);
        ASSERT_EQ(tags.size(), 1u) << c.name;
        EXPECT_EQ(tags[0].tagId, "T2") << c.name;
        EXPECT_EQ(tags[0].format, "percent") << c.name;
        EXPECT_TRUE(subscribed().contains(QStringLiteral("T2"))) << c.name;
        EXPECT_FALSE(subscribed().contains(QStringLiteral("T1"))) << c.name;
        // Ends the case before the next one starts, so that no tag counted for one page can
        // satisfy the checks of the other.
        lifecycle.destroyDataSourceLifecycle();
        EXPECT_TRUE(subscribed().isEmpty()) << c.name;
    }
}

TEST(PreviewDataLifecycle, OnlyServerProjectsConnect)
{
    // These ids belong to no project on a server, so they must not lead to a connection. The id is
    // printed on failure to show which one was accepted.
    for (const char *id : {"", "template-mode", "default-project"})
        EXPECT_FALSE(PreviewDataLifecycle::isRealProject(QLatin1String(id))) << id;
    EXPECT_TRUE(PreviewDataLifecycle::isRealProject(QStringLiteral("demo")));
}

} // namespace
} // namespace velmora
