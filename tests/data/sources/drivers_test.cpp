/*
 * Exercises the data source drivers, their registry and the mapping from editor records to driver
 * configs, without a network or real waiting. A FakeHttpClient holds requests or answers them
 * automatically, and a VirtualClock moves only when a test advances it. Most tests attach an
 * onData listener, then connect or set a value, and compare what was delivered, while outcomes of
 * connect and write arrive through a Status callback. The expression tests also feed the driver's
 * output back onto the DataEventBus it listens to, which is how endless evaluation would show up.
 */
#include "data/sources/built_in_drivers.h"
#include "data/sources/data_event_bus.h"
#include "data/sources/data_source_record.h"
#include "data/sources/sql_query_driver.h"
#include "data/sources/static_data_source_driver.h"
#include "fake_http_client.h"

#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace velmora;
using namespace velmora::data;
using velmora::testing::FakeHttpClient;

namespace {

// Call this before connect, since a driver can deliver while connect is still running. Each entry
// of the list is one delivery, so tests can count deliveries as well as values. The list is
// captured by reference and must outlive the driver's last delivery.
void collect(IDataSourceDriver &driver, QList<TagValues> &into)
{
    driver.onData([&into](const TagValues &values) { into.append(values); });
}

// Flattens the deliveries in order, and insert replaces an existing key, so the last value for a
// tag wins. Quality is dropped, and no deliveries give an empty map.
QMap<QString, QJsonValue> latest(const QList<TagValues> &deliveries)
{
    QMap<QString, QJsonValue> values;
    for (const TagValues &list : deliveries) {
        for (const TagValue &value : list)
            values.insert(value.tagId, value.value);
    }
    return values;
}

// Shows how the initial values are chosen. A plain value goes to the first subscribed tag, or to
// static_value when there is none. Readable JSON supplies its own tags, and unreadable JSON leaves
// the plain value to apply.
TEST(StaticDriverTest, InitialValuesFollowTheFirstRuleThatApplies)
{
    struct Case
    {
        const char *name;
        QJsonObject config;
        QStringList subscribed;
        QMap<QString, QJsonValue> expected;
    };
    // In the json variables row the second entry has no tagId and is skipped, so only v is
    // expected. The inner config row wraps the settings in a whole record, and they must be found
    // one level down.
    const QList<Case> cases{
        {"value without tags", {{QStringLiteral("value"), 42}}, {}, {{QStringLiteral("static_value"), 42}}},
        {"value for the first tag",
         {{QStringLiteral("value"), 42}},
         {QStringLiteral("k")},
         {{QStringLiteral("k"), 42}}},
        {"json object",
         {{QStringLiteral("jsonContent"), QStringLiteral(R"({"t1": 5})")}},
         {},
         {{QStringLiteral("t1"), 5}}},
        {"json variables",
         {{QStringLiteral("jsonContent"),
           QStringLiteral(R"({"variables": [{"tagId": "v", "value": true}, {"x": 1}]})")}},
         {},
         {{QStringLiteral("v"), true}}},
        {"bad json falls back to value",
         {{QStringLiteral("jsonContent"), QStringLiteral("{oops")}, {QStringLiteral("value"), 3}},
         {},
         {{QStringLiteral("static_value"), 3}}},
        {"inner config of a static record",
         {{QStringLiteral("type"), QStringLiteral("static")},
          {QStringLiteral("config"), QJsonObject{{QStringLiteral("variables"),
                                                  QJsonArray{QJsonObject{{QStringLiteral("tagId"), QStringLiteral("a")},
                                                                         {QStringLiteral("value"), 1}}}}}}},
         {},
         {{QStringLiteral("a"), 1}}},
        {"nothing", {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock and driver for each row keep values stored by one case out of the next.
        VirtualClock clock;
        StaticDataSourceDriver driver(clock);
        QList<TagValues> got;
        collect(driver, got);
        // Subscribing has to come first: connect picks the tag for a plain value, and in the
        // second row k must already be known by then.
        driver.subscribe(c.subscribed);
        driver.connect(c.config, {});
        EXPECT_EQ(latest(got), c.expected);
        // The bound is at most one rather than exactly one because the empty config has nothing to
        // deliver. For the other rows the map comparison above already demands a delivery.
        EXPECT_LE(got.size(), 1) << "all values come in one list";
        // Holds for the rows with bad JSON and with no config too: neither keeps a static source
        // from connecting.
        EXPECT_EQ(driver.getStatus(), driver_status::CONNECTED);
    }
}

TEST(StaticDriverTest, WriteStoresWithoutDeliveringAndSetTagValueDelivers)
{
    VirtualClock clock;
    StaticDataSourceDriver driver(clock);
    QList<TagValues> got;
    collect(driver, got);
    bool written = false;
    // The callback must have run by the time write returns, as the clock stands still. The value
    // is kept in the driver, but listeners hear nothing of it.
    driver.write(QStringLiteral("a"), 1, [&](const Status &status) { written = status.ok(); });
    EXPECT_TRUE(written);
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(driver.storedValue(QStringLiteral("a")).toInt(), 1);
    // Unlike write, this reaches the listeners, and the given quality goes with the value: a bad
    // reading is delivered, not held back.
    driver.setTagValue(QStringLiteral("a"), 2, quality::BAD);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().first().quality, quality::BAD);
}

// Covers two behaviours shared by the drivers: how an unsupported write is refused, and how
// listeners are kept apart from each other's errors.
TEST(BaseDriverTest, WriteOfAReadOnlyDriverFailsWithItsClassNameAndAFailingCallbackStopsNoOther)
{
    VirtualClock clock;
    FakeHttpClient http;
    SqlQueryDriver driver(clock, http);
    QString error;
    // The refusal arrives through the callback as an error that names the concrete class, so a log
    // line shows which kind of driver was written to.
    driver.write(QStringLiteral("t"), 1, [&](const Status &status) { error = status.error(); });
    EXPECT_EQ(error, QLatin1String("SqlQueryDriver does not support write operations"));

    StaticDataSourceDriver staticDriver(clock);
    int calls = 0;
    // The exception must neither leave setTagValue, which would fail the test, nor keep the
    // counting listener from getting the value.
    staticDriver.onData([](const TagValues &) { throw std::runtime_error("listener bug"); });
    staticDriver.onData([&](const TagValues &) { ++calls; });
    staticDriver.setTagValue(QStringLiteral("t"), 1);
    EXPECT_EQ(calls, 1);
}

// Sets up an expression driver on a bus where tag a reads as 1 and every other tag as Undefined.
// The evaluator adds up the inputs it is given and counts its calls.
class ExpressionDriverTest : public ::testing::Test
{
protected:
    ExpressionDriverTest()
    {
        // Because of this the driver hears its own output as a tag change on the bus, so an output
        // that is also an input could trigger itself.
        driver.onData([this](const TagValues &values) {
            deliveries.append(values);
            // As the manager does: every delivered value is announced on the bus.
            for (const TagValue &value : values)
                bus.emitTagChange(TagChange{value.tagId, value.value, {}, value.quality, QStringLiteral("expr"), 0});
        });
    }

    static QJsonValue sum(const QString &, const QJsonObject &inputs)
    {
        double total = 0;
        for (const QJsonValue &value : inputs)
            total += value.toDouble();
        return total;
    }

    // The dependencies decide the result here. The text a + b is only needed to make the config
    // complete, since sum never looks at it.
    QJsonObject config(const QStringList &dependencies) const
    {
        return {{QStringLiteral("type"), QStringLiteral("expression")},
                {QStringLiteral("expression"), QStringLiteral("a + b")},
                {QStringLiteral("dependencies"), QJsonArray::fromStringList(dependencies)}};
    }

    VirtualClock clock;
    // The clock and the bus are declared ahead of the driver because its initialiser takes both,
    // and so they also outlive it on destruction.
    DataEventBus bus{clock};
    // Counts evaluator calls apart from deliveries, so a needless evaluation is noticed even if
    // nothing is delivered.
    int evaluations = 0;
    ExpressionDataSourceDriver driver{clock,
                                      [this](const QString &e, const QJsonObject &in) {
                                          ++evaluations;
                                          return sum(e, in);
                                      },
                                      [](const QString &tagId) {
                                          // This answer never changes, whatever the bus announces.
                                          // A new value for b is therefore only found in the event
                                          // itself, and the driver has to take it from there.
                                          return tagId == QLatin1String("a") ? QJsonValue(1)
                                                                             : QJsonValue(QJsonValue::Undefined);
                                      },
                                      &bus};
    QList<TagValues> deliveries;
};

TEST_F(ExpressionDriverTest, RejectsAConfigThatIsNotAnExpression)
{
    QString error;
    // A config whose type is not expression is turned down through the status callback, with no
    // exception and no waiting.
    driver.connect({{QStringLiteral("type"), QStringLiteral("static")}}, [&](const Status &s) { error = s.error(); });
    EXPECT_EQ(error, QLatin1String("ExpressionDataSourceDriver only supports expression type"));
}

TEST_F(ExpressionDriverTest, SubscribedBeforeConnectEvaluatesWithItsInputsOnEveryInputChange)
{
    driver.subscribe({QStringLiteral("total")});
    // The repeated subscription is deliberate: a second bus listener would evaluate and deliver
    // twice for each input change.
    driver.subscribe({QStringLiteral("total")});
    driver.connect(config({QStringLiteral("a"), QStringLiteral("b")}), {});
    EXPECT_EQ(driver.listenerCount(), 1) << "subscribing twice adds no listeners";
    // Only requires that something was delivered, since the number of evaluations during setup is
    // not what this test is about. The last value is 1: a gives 1 and b has no value yet.
    ASSERT_FALSE(deliveries.isEmpty());
    EXPECT_EQ(deliveries.last().first().value.toDouble(), 1) << "reads the current value of its inputs";
    // Clears the setup deliveries so that the counts below cover only the events sent from here
    // on.
    deliveries.clear();
    // Gives 1 + 5 = 6 in exactly one delivery. The fixture announces total on the bus too, but
    // total is not a dependency, so nothing is evaluated again.
    bus.emitTagChange(TagChange{QStringLiteral("b"), 5, {}, quality::GOOD, QStringLiteral("s"), 0});
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries.first().first().tagId, QLatin1String("total"));
    EXPECT_EQ(deliveries.first().first().value.toDouble(), 6);
    // This tag is not among the dependencies, so the count stays at 1.
    bus.emitTagChange(TagChange{QStringLiteral("unrelated"), 5, {}, quality::GOOD, QStringLiteral("s"), 0});
    EXPECT_EQ(deliveries.size(), 1);
}

// Tag a is both the subscribed output and the only input. If its changes were followed, each
// result would be announced as a change of a and start the next evaluation.
TEST_F(ExpressionDriverTest, AnOutputThatIsAlsoAnInputDoesNotLoop)
{
    driver.subscribe({QStringLiteral("a")});
    driver.connect(config({QStringLiteral("a")}), {});
    // Taken after connect because connecting may evaluate by itself; only evaluations caused by
    // the event below matter.
    const int before = evaluations;
    bus.emitTagChange(TagChange{QStringLiteral("a"), 9, {}, quality::GOOD, QStringLiteral("s"), 0});
    EXPECT_EQ(evaluations, before);
    driver.disconnect();
    // Disconnecting must give up the bus listener, or later events would still reach a driver that
    // is no longer in use.
    EXPECT_EQ(bus.listenerCount(data_events::TAG_VALUE_CHANGED), 0);
}

TEST(SqlDriverTest, QueriesThroughTheProjectRouteAndDeliversColumnsAsTheirTags)
{
    VirtualClock clock;
    FakeHttpClient http;
    SqlQueryDriver driver(clock, http);
    QList<TagValues> got;
    collect(driver, got);
    // Starts out as a failure so that a callback which never runs cannot pass for success.
    Status settled = Status::failure(QStringLiteral("not settled"));
    // The project and connection ids end up in the request path, while the table and columns form
    // the SELECT. Values from column level are delivered under the tag db_level through
    // columnTags.
    driver.connect({{QStringLiteral("type"), QStringLiteral("sql")},
                    {QStringLiteral("projectId"), QStringLiteral("demo")},
                    {QStringLiteral("config"),
                     QJsonObject{{QStringLiteral("tableName"), QStringLiteral("readings")},
                                 {QStringLiteral("columns"),
                                  QJsonArray{QStringLiteral("level"), QStringLiteral("_rowid")}},
                                 {QStringLiteral("columnTags"),
                                  QJsonObject{{QStringLiteral("level"), QStringLiteral("db_level")}}},
                                 {QStringLiteral("connectionId"), QStringLiteral("plant")}}}},
                   [&](const Status &s) { settled = s; });
    // The fake client holds the request, so the driver stays in this state until the reply below
    // is given.
    EXPECT_EQ(driver.getStatus(), driver_status::CONNECTING);
    // Stops the test here if nothing was sent, because the next lines call front(), which is
    // undefined on an empty container.
    ASSERT_EQ(http.pending.size(), 1u);
    EXPECT_EQ(http.pending.front().request.url.path(),
              QLatin1String("/api/v1/projects/demo/db-connections/plant/query"));
    EXPECT_EQ(http.pending.front().request.body, R"({"sql":"SELECT level, _rowid FROM readings"})");
    // Two rows with level 3 and 4 become two db_level values in one delivery, in row order. The
    // _rowid column is part of the SQL but produces no value.
    http.reply(
        200, R"({"success": true, "data": {"columns": ["level"], "rows": [{"level": 3, "_rowid": 1}, {"level": 4}]}})");
    EXPECT_TRUE(settled.ok());
    ASSERT_EQ(got.size(), 1);
    ASSERT_EQ(got.first().size(), 2) << "one value per row, hidden columns left out";
    EXPECT_EQ(got.first()[0].tagId, QLatin1String("db_level"));
    EXPECT_EQ(got.first()[1].value.toInt(), 4);
}

TEST(SqlDriverTest, AfterTheLastRetryConnectFailsWithTheError)
{
    VirtualClock clock;
    FakeHttpClient http;
    // The server does answer, but with status 500, so the failure has to be recognised from the
    // HTTP status. Every attempt gets this same reply.
    http.autoReply = DataHttpReply{true, 500, QStringLiteral("Server Error"), {}, {}};
    SqlQueryDriver driver(clock, http);
    QString error;
    driver.connect({{QStringLiteral("type"), QStringLiteral("sql")},
                    {QStringLiteral("projectId"), QStringLiteral("demo")},
                    {QStringLiteral("config"), QJsonObject{{QStringLiteral("query"), QStringLiteral("SELECT 1")},
                                                           {QStringLiteral("connectionId"), QStringLiteral("plant")}}}},
                   [&](const Status &s) { error = s.ok() ? QString() : s.error(); });
    // The waits between attempts double: 1000, 2000 and 4000 ms. Advancing by their sum covers the
    // first request and three retries, hence 4 sent, and connect reports its error only after the
    // last.
    clock.advance(1000 + 2000 + 4000);
    EXPECT_EQ(error, QLatin1String("SQL query failed: HTTP 500"));
    EXPECT_EQ(http.sent, 4);
}

TEST(DriverRegistryTest, CreatesByTypeAndReportsStatusInCreationOrder)
{
    VirtualClock clock;
    FakeHttpClient http;
    DriverRegistry registry;
    // The expression evaluator and the tag reader are left empty, which is enough here because no
    // expression source is created.
    for (const auto &[type, factory] : builtInDriverFactories({clock, http, {}, {}}))
        registry.registerDriverFactory(type, factory);

    // An unknown type yields an error that names it and leaves no entry behind, so a failed
    // creation does not show up in the source list.
    const auto missing = registry.createDriver(QStringLiteral("device"), {}, QStringLiteral("D"), QStringLiteral("d1"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), QLatin1String("No driver registered for data source type: device"));
    EXPECT_TRUE(registry.getAllSources().isEmpty());

    ASSERT_TRUE(registry.createDriver(QStringLiteral("static"), {}, QStringLiteral("S"), QStringLiteral("s1")).ok());
    const auto api = registry.createDriver(QStringLiteral("api"), {}, QStringLiteral("A"));
    ASSERT_TRUE(api.ok());
    // 36 characters are 32 hex digits and 4 hyphens, so the id is stored without the surrounding
    // braces.
    EXPECT_EQ(api.value().id.size(), 36) << "an empty id becomes a UUID";
    // Edits the registered entry in place; the other source is left alone and still shows its
    // starting status, loading, below.
    registry.updateStatusEntry(QStringLiteral("s1"),
                               [](SourceStatusEntry &entry) { entry.status = QStringLiteral("active"); });
    // The binding count is simply passed in by the caller, while the number of sources comes from
    // the registry itself.
    const QJsonObject status = registry.buildStatus(QStringLiteral("p"), 4);
    EXPECT_EQ(status.value(QLatin1String("dataSourceCount")).toInt(), 2);
    EXPECT_EQ(status.value(QLatin1String("bindingCount")).toInt(), 4);
    // Index 0 is s1 and index 1 the api source, so the report keeps creation order and does not
    // sort by id.
    const QJsonArray sources = status.value(QLatin1String("sources")).toArray();
    EXPECT_EQ(sources[0].toObject().value(QLatin1String("status")).toString(), QLatin1String("active"));
    EXPECT_EQ(sources[1].toObject().value(QLatin1String("status")).toString(), QLatin1String("loading"));
    EXPECT_NE(registry.removeSource(QStringLiteral("s1")), nullptr);
    EXPECT_EQ(registry.getDriver(QStringLiteral("s1")), nullptr);
}

// A source made in the configuration dialog carries the editor's fields, not a driver config.
TEST(SourceRecordTest, DialogRecordsDeliverValuesThroughTheOneMapping)
{
    VirtualClock clock;
    FakeHttpClient http;
    // Answers at once, so the api source has its values during connect and the clock need not move
    // for a first poll.
    http.autoReply = FakeHttpClient::ok(R"({"result": {"flow": 12, "press": {"bar": 2}}})");
    DriverRegistry registry;
    for (const auto &[type, factory] : builtInDriverFactories({clock, http, {}, {}}))
        registry.registerDriverFactory(type, factory);

    // Here dataPath first narrows the reply to result, then press.bar leads to 2 inside it. A
    // scale of 1 and an offset of 0 leave that number unchanged.
    const QJsonObject api{{QStringLiteral("id"), QStringLiteral("ds_1")},
                          {QStringLiteral("type"), QStringLiteral("api")},
                          {QStringLiteral("url"), QStringLiteral("http://plant/values")},
                          {QStringLiteral("method"), QStringLiteral("GET")},
                          {QStringLiteral("pollingInterval"), 5000},
                          {QStringLiteral("dataPath"), QStringLiteral("result")},
                          {QStringLiteral("properties"),
                           QJsonObject{{QStringLiteral("url"), QStringLiteral("http://plant/values")},
                                       {QStringLiteral("fieldMappings"),
                                        QJsonArray{
                                            QJsonObject{{QStringLiteral("tagId"), QStringLiteral("press_bar")},
                                                        {QStringLiteral("jsonPath"), QStringLiteral("press.bar")},
                                                        {QStringLiteral("scale"), 1},
                                                        {QStringLiteral("offset"), 0}}}}}}};
    // The same setpoint appears in the JSON text and in the variable list with the same value, so
    // the result is 40 whichever of them is used.
    const QJsonObject staticRecord{{QStringLiteral("id"), QStringLiteral("ds_2")},
                                   {QStringLiteral("type"), QStringLiteral("static")},
                                   {QStringLiteral("properties"),
                                    QJsonObject{{QStringLiteral("jsonContent"), QStringLiteral(R"({"setpoint": 40})")},
                                                {QStringLiteral("variables"),
                                                 QJsonArray{
                                                     QJsonObject{{QStringLiteral("tagId"), QStringLiteral("setpoint")},
                                                                 {QStringLiteral("value"), 40}}}}}}};
    QMap<QString, QJsonValue> delivered;
    for (const QJsonObject &record : {api, staticRecord}) {
        // The mapped config, not the raw record, goes both to the factory and to connect, so both
        // work from the same settings.
        const QJsonObject config = source_record::driverConfigFor(record);
        auto created = registry.createDriver(record.value(QLatin1String("type")).toString(), config, {},
                                             record.value(QLatin1String("id")).toString());
        ASSERT_TRUE(created.ok());
        // Attached before connect, because values that arrive during connect would otherwise be
        // missed.
        created.value().driver->onData([&](const TagValues &values) {
            for (const TagValue &value : values)
                delivered.insert(value.tagId, value.value);
        });
        created.value().driver->connect(config, {});
    }
    EXPECT_EQ(delivered.value(QStringLiteral("press_bar")).toInt(), 2);
    EXPECT_EQ(delivered.value(QStringLiteral("setpoint")).toInt(), 40);
    // The editor's pollingInterval reaches the driver under the name interval, with its number
    // unchanged.
    EXPECT_EQ(source_record::driverConfigFor(api).value(QLatin1String("interval")).toInt(), 5000);
}

TEST(SourceRecordTest, StoredRecordsHoldNoDatabasePasswordAndTagIdsAreFoundWhereTheEditorPutsThem)
{
    const QJsonObject record{{QStringLiteral("type"), QStringLiteral("sql")},
                             {QStringLiteral("properties"),
                              QJsonObject{{QStringLiteral("connectionConfig"),
                                           QJsonObject{{QStringLiteral("host"), QStringLiteral("db")},
                                                       {QStringLiteral("password"), QStringLiteral("secret")}}}}}};
    // Only the password is taken out of the nested connection settings; the host stays, so the
    // stored record still says where to connect.
    const QJsonObject stored = source_record::forStorage(record);
    const QJsonObject connection =
        stored.value(QLatin1String("properties")).toObject().value(QLatin1String("connectionConfig")).toObject();
    EXPECT_FALSE(connection.contains(QLatin1String("password")));
    EXPECT_EQ(connection.value(QLatin1String("host")).toString(), QLatin1String("db"));
    // Searches the whole serialised config instead of one key, so a password copied to any other
    // level would be found too.
    EXPECT_FALSE(QJsonDocument(source_record::driverConfigFor(record)).toJson().contains("secret"));

    // Tag ids may sit in properties.tagIds or in a top-level tags array. A tags field that is not
    // an array gives an empty list, not an error.
    EXPECT_EQ(source_record::extractTagIds(
                  {{QStringLiteral("properties"),
                    QJsonObject{{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("t1")}}}}}),
              QStringList{QStringLiteral("t1")});
    EXPECT_EQ(source_record::extractTagIds({{QStringLiteral("tags"), QJsonArray{QStringLiteral("t2")}}}),
              QStringList{QStringLiteral("t2")});
    EXPECT_TRUE(source_record::extractTagIds({{QStringLiteral("tags"), QStringLiteral("nope")}}).isEmpty());
}

} // namespace
