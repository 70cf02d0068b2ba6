/*
 * Checks that the demo and bench pages built by the seeder fit the tags the simulation produces,
 * with no server running and no store involved. demoSimulator turns the demo device records into a
 * TagSimulator, and expectBindingsRun follows a page's bindings back through its variables and
 * data sources and looks up each bound tag in that simulator. The gallery, overview and bench
 * tests pass their page through this helper, stating how many bindings they expect, and add checks
 * of their own. The last test reads the device records directly.
 */
#include "scada-server/core/seed/demo_devices.h"
#include "scada-server/core/seed/demo_gallery.h"
#include "scada-server/core/seed/demo_seeder.h"
#include "scada-server/realtime/store_simulation.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace velmora::server;
using namespace velmora::server::realtime;

namespace {

// A missing key or a value that is not a string comes back as an empty string, so callers need no
// check of their own before comparing.
QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// A graphic without a config gives an empty object, and lookups further down the chain then give
// empty values too.
QJsonObject configOf(const QJsonValue &graphic)
{
    return graphic.toObject().value(QStringLiteral("config")).toObject();
}

// What a page's tag bindings need to run: every binding names a graphic of the page and a
// variable of a "tag" source, and every such tag is one the simulation produces.
void expectBindingsRun(const QJsonObject &page, const TagSimulator &simulator, qsizetype expectedBindings)
{
    QSet<QString> graphicIds;
    for (const QJsonValue &g : page.value(QStringLiteral("graphics")).toArray())
        graphicIds.insert(text(g.toObject(), "id"));
    const QJsonObject group = page.value(QStringLiteral("dataSource")).toObject();
    EXPECT_EQ(text(group, "pageId"), text(page, "id"));
    QSet<QString> tagSources;
    for (const QJsonValue &s : group.value(QStringLiteral("dataSources")).toArray()) {
        // A disabled source is left out here, so a variable that depends on it fails the check in
        // the next loop.
        if (text(s.toObject(), "type") == QLatin1String("tag")
            && s.toObject().value(QStringLiteral("enabled")).toBool())
            tagSources.insert(text(s.toObject(), "id"));
    }
    QSet<QString> variables;
    for (const QJsonValue &v : group.value(QStringLiteral("variables")).toArray()) {
        // This check does not stop the test. The variable is still recorded below, so a wrong
        // source is reported once and not a second time for its binding.
        EXPECT_TRUE(tagSources.contains(text(v.toObject(), "dataSourceId")))
            << text(v.toObject(), "tagId").toStdString();
        variables.insert(text(v.toObject(), "tagId"));
    }
    const QJsonArray bindings = group.value(QStringLiteral("graphicBindings")).toArray();
    // The exact count also catches an empty list, with which the loop below would pass without
    // checking anything.
    EXPECT_EQ(bindings.size(), expectedBindings);
    for (const QJsonValue &b : bindings) {
        const QString tagId = text(b.toObject(), "tagId");
        // Adds the tag id to the message of any check that fails in this pass of the loop.
        SCOPED_TRACE(tagId.toStdString());
        EXPECT_TRUE(graphicIds.contains(text(b.toObject(), "graphicId")));
        EXPECT_TRUE(variables.contains(tagId));
        EXPECT_NE(simulator.tag(tagId), nullptr);
        EXPECT_EQ(text(b.toObject(), "propertyPath"), QStringLiteral("config.customProps.text"));
    }
}

// The demo devices as the simulation runs them once they are in the store.
TagSimulator demoSimulator()
{
    // The callback always returns 0.5, so whatever the simulator takes from it is the same on each
    // run.
    TagSimulator simulator([] { return 0.5; });
    QList<SimDevice> devices;
    QStringList problems;
    for (const QJsonValue &r : DemoDevices::records()) {
        QJsonObject device = r.toObject();
        // The device code serves as the id and "demo" as the project, since these records have not
        // been through the store. The tags are taken from the record itself.
        device.insert(QStringLiteral("id"), device.value(QStringLiteral("deviceCode")));
        device.insert(QStringLiteral("projectId"), QStringLiteral("demo"));
        devices.append(StoreSimulation::fromRecord(device, device.value(QStringLiteral("tags")).toArray(), problems));
    }
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // problems themselves. The list has collected the problems of all devices by now.
    EXPECT_EQ(problems, QStringList());
    EXPECT_EQ(simulator.replaceDevices(devices), QStringList());
    return simulator;
}

TEST(DemoPlant, TheGalleryHoldsEveryTypeOnceAndItsTagDisplaysRun)
{
    const QJsonArray pages = DemoSeeder::demoPages(1'700'000'000'000);
    QJsonObject gallery;
    for (const QJsonValue &p : pages) {
        if (text(p.toObject(), "name") == QLatin1String(DemoGallery::PAGE_NAME))
            gallery = p.toObject();
    }
    // Stops here if no page has the gallery's name, as the checks below would only repeat that
    // failure on empty data.
    ASSERT_FALSE(gallery.isEmpty());
    QStringList shown;
    for (const QJsonValue &g : gallery.value(QStringLiteral("graphics")).toArray()) {
        // Only ids with this prefix count as examples; other graphics on the page may repeat a
        // type without failing the test.
        if (text(g.toObject(), "id").startsWith(QLatin1String("gallery-")))
            shown.append(text(g.toObject(), "type"));
    }
    // Lists compare in order, so the page must show the types in the same sequence as types().
    EXPECT_EQ(shown, DemoGallery::types());
    // The set drops repeats. If types() itself held one type twice, the comparison above could
    // still pass, but here three shown entries would face a set of two.
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size()) << "each type once";
    expectBindingsRun(gallery, demoSimulator(), 6);
}

TEST(DemoPlant, TheOverviewRunsOnTheSimulatedTags)
{
    const TagSimulator simulator = demoSimulator();
    const QJsonArray pages = DemoSeeder::demoPages(1'700'000'000'000);
    // The overview has to be the first page, so its position is checked along with its name.
    const QJsonObject overview = pages.first().toObject();
    ASSERT_EQ(text(overview, "name"), QStringLiteral("Overview"));
    expectBindingsRun(overview, simulator, 6); // five values and the tank's level

    // A label prints numbers itself; a switch's true/false is turned into words by its value map.
    QHash<QString, QString> boundTag;
    // Turns the bindings round, from graphic to tag. A graphic has one entry here, and a second
    // binding for it would replace the first.
    for (const QJsonValue &b :
         overview.value(QStringLiteral("dataSource")).toObject().value(QStringLiteral("graphicBindings")).toArray())
        boundTag.insert(text(b.toObject(), "graphicId"), text(b.toObject(), "tagId"));

    QSet<QString> graphicIds;
    QStringList enterAnimations, loopAnimations, writes;
    for (const QJsonValue &g : overview.value(QStringLiteral("graphics")).toArray()) {
        graphicIds.insert(text(g.toObject(), "id"));
        // Graphics without a binding yield an empty tag id and skip the value map check.
        if (const QString tagId = boundTag.value(text(g.toObject(), "id")); !tagId.isEmpty()) {
            const QJsonObject props = configOf(g).value(QStringLiteral("customProps")).toObject();
            const QJsonArray valueMap = props.value(QStringLiteral("valueMap")).toArray();
            if (simulator.tag(tagId)->dataType == QLatin1String("bool")) {
                // Needs exactly one entry, for the bound tag itself and aimed at the text.
                ASSERT_EQ(valueMap.size(), 1) << tagId.toStdString();
                EXPECT_EQ(text(valueMap.first().toObject(), "tagId"), tagId);
                EXPECT_EQ(text(valueMap.first().toObject(), "target"), QStringLiteral("text"));
            } else {
                EXPECT_TRUE(valueMap.isEmpty());
            }
        }
        const QJsonObject animation = configOf(g).value(QStringLiteral("animation")).toObject();
        // An animation that is present but not enabled is in neither list. The prefix decides
        // between them: "loop-fan-swing-alt" goes to the loops, "slide-down-in" to the enter
        // animations.
        if (animation.value(QStringLiteral("enabled")).toBool())
            (text(animation, "type").startsWith(QLatin1String("loop-")) ? loopAnimations : enterAnimations)
                .append(text(animation, "type"));
        const QJsonObject handlers =
            configOf(g).value(QStringLiteral("events")).toObject().value(QStringLiteral("eventHandlers")).toObject();
        for (const QJsonValue &h : handlers) {
            EXPECT_EQ(text(h.toObject(), "eventType"), QStringLiteral("click"));
            for (const QJsonValue &a : h.toObject().value(QStringLiteral("actions")).toArray()) {
                const QJsonObject action = a.toObject();
                // Stops at any other kind of action, because the next lines read the value as a
                // tag write.
                ASSERT_EQ(text(action, "target"), QStringLiteral("writeTag"));
                const QString tagId = text(action.value(QStringLiteral("value")).toObject(), "tagId");
                const SimTag *tag = simulator.tag(tagId);
                ASSERT_NE(tag, nullptr) << tagId.toStdString();
                EXPECT_TRUE(tag->writable);
                EXPECT_TRUE(action.value(QStringLiteral("confirm")).toBool()) << "a plant command is confirmed first";
                writes.append(tagId);
            }
        }
    }
    EXPECT_EQ(enterAnimations, QStringList{QStringLiteral("slide-down-in")});
    EXPECT_EQ(loopAnimations, QStringList{QStringLiteral("loop-fan-swing-alt")});
    // Exactly two commands on the whole page, both to the same tag. One more command, or one to
    // another tag, fails here.
    EXPECT_EQ(writes, (QStringList{QStringLiteral("pump1.run"), QStringLiteral("pump1.run")}));

    const QJsonArray timers = overview.value(QStringLiteral("timers")).toArray();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_TRUE(timers.first().toObject().value(QStringLiteral("enabled")).toBool());
    // The script refers to the clock graphic by its id in quotes, so the id has to change in both
    // places or in neither.
    EXPECT_TRUE(text(timers.first().toObject(), "script").contains(QStringLiteral("'overview-clock'")));
    EXPECT_TRUE(graphicIds.contains(QStringLiteral("overview-clock")));
}

TEST(DemoPlant, TheBenchPageFollowsTheBenchDevice)
{
    constexpr int FIELDS = 1000;
    QStringList tagIds;
    // The device gets its tag ids from benchTagId while the page is built separately by benchPage;
    // the binding check below shows that both use the same ids.
    for (int i = 0; i < FIELDS; ++i)
        tagIds.append(DemoSeeder::benchTagId(i));
    TagSimulator simulator([] { return 0.5; });
    ASSERT_EQ(simulator.replaceDevices({TagSimulator::benchDevice(QStringLiteral("demo"), tagIds)}), QStringList());
    expectBindingsRun(DemoSeeder::benchPage(1'700'000'000'000, FIELDS), simulator, FIELDS);
    // Every tag moves on every tick of the simulation.
    EXPECT_EQ(simulator.advance(1'700'000'000'000).size(), FIELDS);
    // The second call is the one that catches a tag which reports its first value and then stays
    // still.
    EXPECT_EQ(simulator.advance(1'700'000'000'100).size(), FIELDS);
}

TEST(DemoPlant, DemoUnitsAreReadAsUtf8)
{
    QStringList units;
    for (const QJsonValue &device : DemoDevices::records()) {
        for (const QJsonValue &tag : device.toObject().value(QStringLiteral("tags")).toArray())
            units.append(tag.toObject().value(QStringLiteral("unit")).toString());
    }
    // The degree sign is the two bytes C2 B0 in UTF-8. Read as Latin-1 they would become two
    // characters, and this unit would not be found.
    EXPECT_TRUE(units.contains(QString::fromUtf8("\u00b0C")));
    EXPECT_FALSE(units.join(QString()).contains(QChar(0xc2))); // the first byte of a UTF-8 pair read as Latin-1
}

} // namespace
