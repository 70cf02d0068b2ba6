/*
 * Checks how the manager starts sources, announces and caches tag values, tracks the state of a
 * source and takes a page down. A fake driver stands at the far end: the source's config decides
 * whether its connect succeeds, fails or stays open, and tests push values through it by hand. The
 * manager owns the drivers while the fixture keeps plain pointers to them. Selected bus events are
 * collected in one list, so tests can compare their order as well as their kinds. Time comes from
 * a virtual clock that moves only when a test advances it.
 */
#include "data/manager/data_source_manager.h"
#include "data/sources/abstract_base_driver.h"

#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace velmora;
using namespace velmora::data;

namespace {

// Records how the manager drives it; settles at once unless told to hold.
class FakeDriver final : public AbstractBaseDriver
{
public:
    explicit FakeDriver(Clock &clock) : AbstractBaseDriver(clock, QStringLiteral("FakeDriver")) {}

    void connect(const QJsonObject &config, Settled settled) override
    {
        connectedWith = config;
        // A snapshot taken at this moment shows what was subscribed before the connect; tags added
        // later do not appear in it.
        tagsAtConnect = subscribedTags();
        ++connects;
        // A held connect leaves the status alone and keeps the callback, so to the manager this
        // source is still connecting until settle() is called.
        if (hold) {
            held = std::move(settled);
            return;
        }
        // The status is set before the callback runs, so code reacting to the callback already
        // sees the final state.
        setStatus(failWith.isEmpty() ? driver_status::CONNECTED : driver_status::ERROR);
        settled(failWith.isEmpty() ? Status() : Status::failure(failWith));
    }
    void disconnect() override
    {
        ++disconnects;
        setStatus(driver_status::DISCONNECTED);
    }
    void push(const TagValues &values) { deliver(values); }
    // Finishes a held connect as a success. It needs an earlier connect with hold set, since held
    // is filled only there.
    void settle()
    {
        setStatus(driver_status::CONNECTED);
        held(Status());
    }

    QJsonObject connectedWith;
    QStringList tagsAtConnect;
    int connects = 0;
    int disconnects = 0;
    bool hold = false;
    QString failWith;
    Settled held;
};

class ManagerTest : public ::testing::Test
{
protected:
    ManagerTest()
    {
        // The factory reads "hold" and "fail" at the top level, although source() nests them under
        // "config": the manager passes on the settings, not the whole source record. The plain
        // pointer is stored before ownership leaves with the return.
        manager.registerDriverFactory(QStringLiteral("fake"), [this](const QJsonObject &config) {
            auto driver = std::make_unique<FakeDriver>(clock);
            driver->hold = config.value(QLatin1String("hold")).toBool();
            driver->failWith = config.value(QLatin1String("fail")).toString();
            drivers.append(driver.get());
            return driver;
        });
        // Only these four types are recorded. Tests compare the complete list of events, so
        // subscribing to another type here could break their expectations.
        for (const QString &type : {data_events::TAG_VALUE_CHANGED, data_events::SOURCE_CONNECTED,
                                    data_events::SOURCE_ERROR, data_events::MANAGER_READY})
            bus.on(type, [this](const DataEvent &event) { events.append(event); });
    }

    static QJsonObject source(const QString &id, QJsonObject config = {}, bool enabled = true)
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("name"), id},
                {QStringLiteral("type"), QStringLiteral("fake")},
                {QStringLiteral("enabled"), enabled},
                {QStringLiteral("config"), config}};
    }
    static VariableRecord variable(const QString &tagId, const QString &sourceId)
    {
        VariableRecord record;
        record.tagId = tagId;
        record.dataSourceId = sourceId;
        return record;
    }
    // The fixed ids matter to the tests: "page-1" is what destroy() has to match, and "proj" is
    // expected in the config the driver connects with.
    PageDataSourceGroup group(QList<QJsonObject> sources, QList<VariableRecord> variables = {}) const
    {
        PageDataSourceGroup g;
        g.pageId = QStringLiteral("page-1");
        g.projectId = QStringLiteral("proj");
        g.dataSources = std::move(sources);
        g.variables = std::move(variables);
        return g;
    }
    QStringList eventTypes() const
    {
        QStringList types;
        for (const DataEvent &event : events)
            types.append(event.type);
        return types;
    }
    // The last field names "fake" as the origin, while tests expect "s1" on changes and cached
    // values. The manager therefore puts in the id of the source that delivered.
    static TagValue value(const QString &tagId, const QJsonValue &v, const QString &quality = quality::GOOD)
    {
        return TagValue{tagId, v, quality, 0, QStringLiteral("fake")};
    }

    // The order of these members is needed: the bus takes the clock, and the manager takes both.
    VirtualClock clock;
    DataEventBus bus{clock};
    DataSourceManager manager{bus, clock};
    // Not owned, and entries are not removed when the manager drops a source, so a pointer should
    // not be used after destroy() or unregisterSource() has dealt with its source.
    QList<FakeDriver *> drivers;
    QList<DataEvent> events;
};

TEST_F(ManagerTest, SubscribesTheVariablesOfASourceBeforeConnectingWithTheProjectId)
{
    // The variable "other" belongs to "s2", which is not in the group, so it must not turn up
    // among the tags of "s1".
    manager.init(group({source(QStringLiteral("s1"))}, {variable(QStringLiteral("t1"), QStringLiteral("s1")),
                                                        variable(QStringLiteral("t2"), QStringLiteral("s1")),
                                                        variable(QStringLiteral("other"), QStringLiteral("s2"))}));
    ASSERT_EQ(drivers.size(), 1);
    EXPECT_EQ(drivers[0]->tagsAtConnect, (QStringList{QStringLiteral("t1"), QStringLiteral("t2")}));
    EXPECT_EQ(drivers[0]->connectedWith.value(QLatin1String("projectId")).toString(), QLatin1String("proj"));
    EXPECT_TRUE(manager.initialized());
    EXPECT_EQ(eventTypes(), (QStringList{data_events::SOURCE_CONNECTED, data_events::MANAGER_READY}));
}

TEST_F(ManagerTest, DisabledSourcesAndTypesWithoutADriverAreSkipped)
{
    // No factory is registered for the type "public", so this source is passed over without
    // stopping the ones after it.
    QJsonObject unknown = source(QStringLiteral("s3"));
    unknown.insert(QStringLiteral("type"), QStringLiteral("public"));
    manager.init(group({source(QStringLiteral("s1"), {}, false), unknown, source(QStringLiteral("s2"))}));
    EXPECT_EQ(drivers.size(), 1);
    // Skipped sources are absent from the status as well, not listed as inactive.
    const QJsonArray sources = manager.getStatus().value(QLatin1String("sources")).toArray();
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0].toObject().value(QLatin1String("id")).toString(), QLatin1String("s2"));
}

TEST_F(ManagerTest, ASlowSourceDelaysNoOtherAndEventsKeepListOrder)
{
    bool ready = false;
    manager.init(group({source(QStringLiteral("slow"), {{QStringLiteral("hold"), true}}),
                        source(QStringLiteral("fast")),
                        source(QStringLiteral("broken"), {{QStringLiteral("fail"), QStringLiteral("refused")}})}),
                 [&] { ready = true; });
    ASSERT_EQ(drivers.size(), 3);
    EXPECT_EQ(drivers[1]->connects, 1) << "started without waiting for the slow one";
    EXPECT_EQ(drivers[2]->connects, 1);
    // At this point the slow source still holds its connect, so the manager is not ready, yet a
    // value from a connected source is announced at once.
    drivers[1]->push({value(QStringLiteral("t"), 1)});
    EXPECT_EQ(eventTypes(), QStringList{data_events::TAG_VALUE_CHANGED}) << "values flow while others connect";
    EXPECT_FALSE(ready);
    drivers[0]->settle();
    EXPECT_TRUE(ready);
    // Connection results are held back until the last source settles and then come out in list
    // order: slow, fast, broken. The slow one leads although it finished last, and the failure of
    // the broken one does not keep the manager from becoming ready.
    EXPECT_EQ(eventTypes(),
              (QStringList{data_events::TAG_VALUE_CHANGED, data_events::SOURCE_CONNECTED, data_events::SOURCE_CONNECTED,
                           data_events::SOURCE_ERROR, data_events::MANAGER_READY}));
    EXPECT_EQ(events[1].fields.value(QLatin1String("sourceId")).toString(), QLatin1String("slow"));
    EXPECT_EQ(events[3].fields.value(QLatin1String("error")).toString(), QLatin1String("refused"));
}

TEST_F(ManagerTest, OnlyNewValuesOrNewQualitiesAreChanges)
{
    manager.init(group({source(QStringLiteral("s1"))}));
    // Drops the events of the start, so that the count further down covers tag changes only.
    events.clear();
    QList<TagChange> handled;
    // Registered first on purpose: if its exception escaped, the handler below would miss the
    // change.
    manager.onTagValueChanged([](const TagChange &) { throw std::runtime_error("handler bug"); });
    manager.onTagValueChanged([&](const TagChange &change) { handled.append(change); });
    // Five pushes make four changes. The second 5 is dropped because value and quality are the
    // same, and the third passes for its new quality. Both arrays count, although their contents
    // are equal: an array is taken as new each time.
    drivers[0]->push({value(QStringLiteral("t"), 5)});
    drivers[0]->push({value(QStringLiteral("t"), 5)});
    drivers[0]->push({value(QStringLiteral("t"), 5, quality::UNCERTAIN)});
    drivers[0]->push({value(QStringLiteral("list"), QJsonArray{1})});
    drivers[0]->push({value(QStringLiteral("list"), QJsonArray{1})});
    ASSERT_EQ(handled.size(), 4) << "a failing handler stops no other";
    // An undefined previous value marks the first sighting of a tag, which sets it apart from a
    // tag that held null.
    EXPECT_TRUE(handled[0].previousValue.isUndefined());
    EXPECT_EQ(handled[1].previousValue.toInt(), 5);
    EXPECT_EQ(handled[1].quality, quality::UNCERTAIN);
    EXPECT_EQ(handled[1].sourceId, QLatin1String("s1"));
    EXPECT_EQ(events.size(), 4);
    EXPECT_EQ(manager.getCachedValue(QStringLiteral("t"))->sourceId, QLatin1String("s1"));
    EXPECT_EQ(manager.getSourceRawData(QStringLiteral("s1")).value(QLatin1String("t")).toInt(), 5);
}

TEST_F(ManagerTest, ThreeDegradedDeliveriesInARowReportTheSourceUntilAGoodOne)
{
    manager.init(group({source(QStringLiteral("s1"))}));
    events.clear();
    const auto statusOf = [this] {
        return manager.getStatus().value(QLatin1String("sources")).toArray().at(0).toObject();
    };
    for (int i = 1; i <= 3; ++i) {
        clock.advance(100);
        // A single stale value is enough to make the delivery count as degraded, even with a good
        // one beside it.
        drivers[0]->push({value(QStringLiteral("a"), 1), value(QStringLiteral("b"), i, quality::STALE)});
        // The status turns to error with the first degraded delivery, but the event waits for the
        // third in a row, so a short dip is not announced.
        EXPECT_EQ(statusOf().value(QLatin1String("status")).toString(), QLatin1String("error"));
        EXPECT_EQ(eventTypes().count(data_events::SOURCE_ERROR), i == 3 ? 1 : 0);
    }
    EXPECT_EQ(statusOf().value(QLatin1String("errorMessage")).toString(), QStringLiteral("数据质量降级 (连续 3 次)"));
    // Uncertain does not count as degraded: this delivery ends the run, makes the source active
    // again and removes the error message.
    drivers[0]->push({value(QStringLiteral("a"), 2, quality::UNCERTAIN)});
    EXPECT_EQ(statusOf().value(QLatin1String("status")).toString(), QLatin1String("active"));
    EXPECT_FALSE(statusOf().contains(QLatin1String("errorMessage")));
    // The clock has not moved since the last push, so the current time is the time of that
    // delivery.
    EXPECT_EQ(statusOf().value(QLatin1String("lastFetchTime")).toDouble(), double(clock.nowMs()));
}

TEST_F(ManagerTest, DestroyOfAnotherPageChangesNothingAndOfTheRunningPageDetachesEverything)
{
    manager.init(group({source(QStringLiteral("s1"))}));
    FakeDriver *driver = drivers[0];
    // The id of a page that is not running must leave the sources connected, so a late destroy of
    // one page cannot stop another.
    manager.destroy(QStringLiteral("page-2"));
    EXPECT_TRUE(manager.initialized());
    EXPECT_EQ(driver->disconnects, 0);
    // The one push below accounts for the single change. Clearing the cache in destroy() must not
    // be reported as further changes.
    int changes = 0;
    manager.onTagValueChanged([&](const TagChange &) { ++changes; });
    drivers[0]->push({value(QStringLiteral("t"), 1)});
    manager.destroy(QStringLiteral("page-1"));
    EXPECT_FALSE(manager.initialized());
    EXPECT_TRUE(manager.getAllCachedValues().isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST_F(ManagerTest, PauseResumeAndUnregisterFollowTheSource)
{
    manager.init(group({source(QStringLiteral("s1"))}));
    drivers[0]->push({value(QStringLiteral("t"), 1)});
    manager.pause(QStringLiteral("s1"));
    EXPECT_EQ(manager.getStatus()
                  .value(QLatin1String("sources"))
                  .toArray()[0]
                  .toObject()
                  .value(QLatin1String("status"))
                  .toString(),
              QLatin1String("paused"));
    manager.resume(QStringLiteral("s1"));
    // One connect came from init and one from resume, so resuming connects the same driver again
    // instead of making a new one.
    EXPECT_EQ(drivers[0]->connects, 2);
    EXPECT_EQ(manager.getSource(QStringLiteral("s1"))->status, driver_status::CONNECTED);
    // The group declares no variables, so the link from "t" to "s1" can only come from the value
    // that was delivered.
    EXPECT_EQ(manager.sourceOfTag(QStringLiteral("t")), QLatin1String("s1"));
    // Unregistering also removes the values cached for the tags of that source, along with its
    // driver.
    manager.unregisterSource(QStringLiteral("s1"));
    EXPECT_EQ(manager.getCachedValue(QStringLiteral("t")), nullptr);
    EXPECT_EQ(manager.getDriver(QStringLiteral("s1")), nullptr);
}

} // namespace
