/*
 * Tests the rules behind the device pages of the console: the group tree, the device and
 * connection forms, the texts for failures and periods, and the store that sends the requests. The
 * tree and the forms are built straight from JSON. The store runs on FakeRestGateway, where a
 * request stays open until the test answers it with ok() or fail(), and last() gives the latest
 * request of an operation. So a test acts on the store, looks up the request by name, checks its
 * path, query or body, and may then answer it.
 */
#include "console/devices/connection_form.h"
#include "console/devices/device_form.h"
#include "console/devices/device_group_tree.h"
#include "console/devices/device_store.h"
#include "core/i18n/message_catalog.h"
#include "fake_rest_gateway.h"

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeRestGateway;

namespace {

// Takes an object or an array. Text that can't be parsed gives an empty object, not an error, so a
// typo in a test's JSON shows up as missing values.
QJsonValue json(const char *text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// plant ─┬─ hall ── line
//        └─ yard
const char *TREE = R"({"data": [
  {"group": {"id": "plant", "name": "Plant"}, "devices": [{"id": 1}], "children": [
     {"group": {"id": "hall", "name": "Hall"}, "children": [{"group": {"id": "line", "name": "Line"}}]},
     {"group": {"id": "yard", "name": "Yard"}}]},
  {"group": {"id": "spare", "name": "Spare"}}]})";

// For tests that compare translated texts; they need the English catalog loaded before the first
// text is asked for.
struct DeviceTexts : ::testing::Test
{
    void SetUp() override
    {
        velmora::testing::useEnglish();
    }
};

} // namespace

TEST(DeviceGroupTree, RowsInTreeOrderWithDepth)
{
    const DeviceGroupTree tree = DeviceGroupTree::fromReply(json(TREE).toObject().value(QStringLiteral("data")));
    QStringList rows;
    for (const auto &r : tree.rows())
        rows.append(QString(r.depth, u'-') + r.group.id);
    EXPECT_EQ(rows, (QStringList{"plant", "-hall", "--line", "-yard", "spare"}));
    // From the single entry in plant's devices array; the groups below it list no devices.
    EXPECT_EQ(tree.find(QStringLiteral("plant"))->deviceCount, 1);
}

TEST(DeviceGroupTree, AGroupNeverGoesUnderItselfOrItsDescendants)
{
    const DeviceGroupTree tree = DeviceGroupTree::fromReply(json(TREE).toObject().value(QStringLiteral("data")));
    struct Case
    {
        const char *group, *parent;
        bool allowed;
    };
    // An empty parent is the top level and an empty group one not created yet, which can go
    // anywhere. hall under line is refused because line lies below hall and the two would then
    // hold each other, while line may move up to plant.
    const Case cases[] = {
        {"plant", "", true},      {"plant", "plant", false}, {"plant", "line", false}, {"plant", "hall", false},
        {"hall", "yard", true},   {"line", "plant", true},   {"hall", "line", false},  {"", "line", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tree.canMoveUnder(QLatin1String(c.group), QLatin1String(c.parent)), c.allowed) << c.group << " under " << c.parent;
    QStringList offered;
    for (const auto &r : tree.parentChoices(QStringLiteral("hall")))
        offered.append(r.group.id);
    // hall and its descendant line are left out. plant stays in the list although it is already
    // the parent.
    EXPECT_EQ(offered, (QStringList{"plant", "yard", "spare"}));
}

TEST(DeviceGroupTree, AFlatReplyWithALoopIsBrokenAtTheTop)
{
    // a → b → a would loop for ever: both stay reachable, one of them at the top.
    const DeviceGroupTree tree = DeviceGroupTree::fromReply(json(R"([
        {"id": "a", "name": "A", "parentId": "b"}, {"id": "b", "name": "B", "parentId": "a"},
        {"id": "c", "name": "C", "parentId": "missing"}])"));
    // All three groups have to appear; a walk that started only from groups without a parent would
    // miss a and b altogether.
    EXPECT_EQ(tree.rows().size(), 3);
    // The parent c names is not in the reply. Its parentId is cleared, which makes it a top-level
    // group instead of one that hangs below nothing.
    EXPECT_TRUE(tree.find(QStringLiteral("c"))->parentId.isEmpty());
}

TEST(DeviceForm, CodeRule)
{
    struct Case
    {
        QString code;
        bool valid;
    };
    // A lowercase letter first, then lowercase letters, digits or hyphens, at most 64 characters:
    // "p" with 63 more is just allowed.
    const Case cases[] = {
        {QStringLiteral("pump-01"), true},
        {QStringLiteral("Pump-01"), false},
        {QStringLiteral("1pump"), false},
        {QStringLiteral("pump_01"), false},
        {QStringLiteral("p"), true},
        {QStringLiteral("p") + QString(63, u'a'), true},
        {QStringLiteral("p") + QString(64, u'a'), false}, // 65 characters
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeviceForm::isValidCode(c.code), c.valid) << c.code.toStdString();
}

TEST(DeviceForm, ChecksInOrderAndTheBodySent)
{
    // validate() returns the key of the first problem only, so each value filled in below uncovers
    // the next check: code empty, code pattern, name, driver. An empty key means the form can be
    // sent.
    DeviceForm f = DeviceForm::create(QStringLiteral("hall"));
    EXPECT_EQ(f.scanRate, 1000);
    EXPECT_EQ(f.offlinePeriod, 30000);
    EXPECT_EQ(f.validate(), QStringLiteral("system.devices.deviceCodeErrorEmpty"));
    f.deviceCode = QStringLiteral(" Pump ");
    // The capital letter is what fails here. The spaces around it are no problem, as " pump-1 "
    // passes below.
    EXPECT_EQ(f.validate(), QStringLiteral("system.devices.deviceCodeErrorPattern"));
    f.deviceCode = QStringLiteral(" pump-1 ");
    EXPECT_EQ(f.validate(), QStringLiteral("system.devices.errorNameEmpty"));
    f.deviceName = QStringLiteral(" Pump 1 ");
    EXPECT_EQ(f.validate(), QStringLiteral("system.devices.driverError"));
    f.driver = QStringLiteral("modbus_tcp");
    EXPECT_EQ(f.validate(), QString());
    const QJsonObject body = f.body();
    // The form keeps the text as typed; trimming happens on the way into the body.
    EXPECT_EQ(body.value(QStringLiteral("deviceCode")).toString(), QStringLiteral("pump-1"));
    EXPECT_EQ(body.value(QStringLiteral("deviceName")).toString(), QStringLiteral("Pump 1"));
    EXPECT_EQ(body.value(QStringLiteral("groupId")).toString(), QStringLiteral("hall"));
    // Optional texts left empty are not sent at all, rather than sent as empty strings.
    EXPECT_FALSE(body.contains(QStringLiteral("nameAlias")));
    EXPECT_TRUE(body.value(QStringLiteral("enabled")).toBool());
    EXPECT_FALSE(body.contains(QStringLiteral("description")));

    // An existing device keeps its code: none is checked or sent.
    DeviceForm edited = DeviceForm::edit(json(R"({"id": 7, "deviceCode": "Legacy_Code", "deviceName": "Old", "enabled": false,
        "driver": "mqtt", "config": {"host": "broker"}})").toObject());
    // Legacy_Code has capitals and an underscore, so it would fail the pattern if it were checked.
    EXPECT_EQ(edited.validate(), QString());
    EXPECT_FALSE(edited.body().contains(QStringLiteral("deviceCode")));
    // The default of true makes a missing key fail too, not only a wrong value.
    EXPECT_FALSE(edited.body().value(QStringLiteral("enabled")).toBool(true)); // a disabled device stays disabled
    EXPECT_EQ(edited.body().value(QStringLiteral("connection")).toObject().value(QStringLiteral("host")).toString(),
              QStringLiteral("broker")); // from `config` when there is no `connection`
}

TEST(ConnectionForm, SecretsAreWriteOnly)
{
    // "ApiKey" is spelled unlike the "apiKey" in the list below, so this also shows that secret
    // names are matched without regard to case.
    ConnectionForm form(QStringLiteral("opc_ua"), json(R"({"endpoint": "opc.tcp://plc:4840", "password": "***",
                                                          "ApiKey": "k", "username": "op"})").toObject());
    // What the server sent for a secret is neither shown nor sent back.
    EXPECT_TRUE(form.shownValue(QStringLiteral("password")).isNull());
    // The secrets are absent from the body, not sent as empty strings or as the mask the server
    // supplied.
    EXPECT_EQ(form.body(), json(R"({"endpoint": "opc.tcp://plc:4840", "username": "op"})").toObject());
    EXPECT_TRUE(form.secretUnchanged(QStringLiteral("password")));

    form.setValue(QStringLiteral("password"), QStringLiteral("s3cret"));
    // Only a value typed in this form makes the key part of the body.
    EXPECT_EQ(form.body().value(QStringLiteral("password")).toString(), QStringLiteral("s3cret"));
    form.setValue(QStringLiteral("password"), QString()); // emptied again: unchanged, not erased
    EXPECT_FALSE(form.body().contains(QStringLiteral("password")));

    struct Key
    {
        const char *name;
        bool secret;
    };
    // passwordHint contains "password" and still counts as an ordinary field, so finding a secret
    // word somewhere in the name is not enough.
    const Key keys[] = {{"password", true}, {"PassPhrase", true}, {"token", true}, {"privateKey", true},
                        {"cert", true},     {"apiKey", true},     {"host", false}, {"passwordHint", false}};
    for (const Key &k : keys)
        EXPECT_EQ(ConnectionForm::isSecretKey(QLatin1String(k.name)), k.secret) << k.name;
}

TEST(ConnectionForm, ANewDriverAddsItsDefaultsUnderWhatWasTyped)
{
    ConnectionForm form;
    // Typed before any driver is chosen, so there is no schema yet to check it against.
    form.setValue(QStringLiteral("host"), QStringLiteral("10.0.0.5"));
    const QJsonValue schema = json(R"({"properties": {
        "host": {"type": "string", "title": "Host"},
        "port": {"type": "number", "default": 502, "minimum": 1, "maximum": 65535},
        "rack": {"type": "number"}, "keepAlive": {"type": "boolean", "description": "TCP keep-alive"}},
        "required": ["host", "port"]})");
    form.setDriver(QStringLiteral("modbus_tcp"), json(R"({"host": "127.0.0.1", "port": 502})").toObject(), schema);
    EXPECT_EQ(form.body(), json(R"({"host": "10.0.0.5", "port": 502})").toObject());
    ASSERT_EQ(form.properties().size(), 4);
    // Looked up by name, because a QJsonObject does not keep the order in which the schema lists
    // its properties.
    const auto port = std::find_if(form.properties().begin(), form.properties().end(),
                                   [](const ConnectionProperty &p) { return p.name == QLatin1String("port"); });
    EXPECT_TRUE(port->required);
    // A missing maximum would read as 0 here and fail.
    EXPECT_EQ(port->maximum.value_or(0), 65535);
    form.setValue(QStringLiteral("port"), QJsonValue()); // an emptied number removes the value
    EXPECT_FALSE(form.body().contains(QStringLiteral("port")));
    // What is shown and what is sent differ on purpose: the field displays 502, but the body holds
    // no port until one is entered.
    EXPECT_EQ(form.shownValue(QStringLiteral("port")).toInt(), 502); // the default is still shown

    // An S7 shows rack and slot in its own fields, not as generic rows.
    form.setDriver(QStringLiteral("siemens_s7"), {}, schema);
    // The schema is the same as before and still has rack, so it is the driver that keeps it out
    // of the generic rows.
    for (const ConnectionProperty &p : form.genericRows())
        EXPECT_NE(p.name, QStringLiteral("rack"));
    // A driver whose description failed to load keeps what was entered.
    form.setDriver(QStringLiteral("virtual"), {}, QJsonValue());
    // The null schema empties the list of properties but must not touch the values, or a failed
    // request would wipe the user's input.
    EXPECT_TRUE(form.properties().isEmpty());
    EXPECT_EQ(form.body().value(QStringLiteral("host")).toString(), QStringLiteral("10.0.0.5"));
}

TEST_F(DeviceTexts, FailureTextsAndPeriods)
{
    const QJsonArray details = json(R"([{"field": "deviceCode", "message": "already used"}, {"message": "port closed"}])").toArray();
    // A detail with a field reads "field: message"; one without shows its message alone.
    EXPECT_EQ(device_text::failure(QStringLiteral("Validation failed"), details),
              QStringLiteral("Validation failed\nDetails:\ndeviceCode: already used\nport closed"));
    // With neither message nor details a fixed text is returned, without the "Details:" heading.
    EXPECT_EQ(device_text::failure(QString(), {}), QStringLiteral("操作失败"));
    const QHash<QString, QString> fields = device_text::fieldErrors(
        json(R"([{"field": "connection.port", "message": "out of range"}, {"field": "deviceName", "message": "taken"}])").toArray());
    // The "connection." prefix is cut off, so the error for connection.port is found under the
    // bare property name. Names without the prefix are kept as they are.
    EXPECT_EQ(fields.value(QStringLiteral("port")), QStringLiteral("out of range"));
    EXPECT_EQ(fields.value(QStringLiteral("deviceName")), QStringLiteral("taken"));

    struct Period
    {
        QJsonValue ms;
        const char *text;
    };
    // Missing, zero and negative periods all give a dash. The unit is chosen from the milliseconds
    // before rounding: 59999 is below 60000, so it stays in seconds although 59.999 rounds to
    // 60.0s. 90000 / 60000 gives 1.5min.
    const Period periods[] = {{QJsonValue(), "-"}, {0, "-"},        {-5, "-"},         {999, "999ms"},
                              {1500, "1.5s"},      {59999, "60.0s"}, {60000, "1.0min"}, {90000, "1.5min"}};
    for (const Period &p : periods)
        EXPECT_EQ(device_text::period(p.ms), QLatin1String(p.text)) << p.ms.toDouble();
}

TEST(DeviceStore, ListQueriesReturnToTheFirstPage)
{
    FakeRestGateway gateway;
    DeviceStore store(gateway);
    store.setProject(QStringLiteral("plant_a"));
    // Leaves page 1 first, as otherwise the page=1 expected of the first step would prove nothing.
    store.setPage(3);
    struct Step
    {
        std::function<void()> act;
        const char *query;
    };
    // The steps build on each other, so every query also carries the filters set earlier.
    // ALL_STATUSES removes the status parameter instead of sending a value for it. The last step
    // moves to page 4 first, to show that a new page size goes back to page 1.
    const Step steps[] = {
        {[&] { store.setSearch(QStringLiteral(" pump ")); }, "page=1&pageSize=20&search=pump"},
        {[&] { store.setPage(2); }, "page=2&pageSize=20&search=pump"},
        {[&] { store.setStatus(QStringLiteral("online")); }, "page=1&pageSize=20&search=pump&status=online"},
        {[&] { store.setGroup(QStringLiteral("hall")); }, "page=1&pageSize=20&search=pump&status=online&groupId=hall"},
        {[&] { store.setStatus(DeviceStore::ALL_STATUSES); }, "page=1&pageSize=20&search=pump&groupId=hall"},
        {[&] { store.setPage(4); store.setPageSize(50); }, "page=1&pageSize=50&search=pump&groupId=hall"},
    };
    for (const Step &s : steps) {
        s.act();
        // Each step sends its own list request; last() picks the newest, which in the final step
        // is the one from setPageSize().
        const ApiRequest request = gateway.last(QStringLiteral("deviceApi.list"))->request();
        EXPECT_EQ(request.path, QStringLiteral("/projects/plant_a/devices"));
        EXPECT_EQ(velmora::testing::queryText(request), QLatin1String(s.query));
    }
}

TEST(DeviceStore, ListRepliesStatesAndSilentRefresh)
{
    FakeRestGateway gateway;
    DeviceStore store(gateway);
    store.setProject(QStringLiteral("plant_a"));
    FakeRestGateway::ok(gateway.last(QStringLiteral("deviceApi.list")),
                        R"({"data": [{"id": 1, "deviceName": "Pump"}], "pagination": {"page": 1, "total": 41, "totalPages": 3}})");
    EXPECT_EQ(store.devices().size(), 1);
    EXPECT_EQ(store.total(), 41);
    // 41 devices at 20 to a page fill two pages and start a third.
    EXPECT_EQ(store.totalPages(), 3);
    // A silent refresh that fails keeps what is shown.
    store.fetchDevices(true);
    // Fails with the same last argument as the normal fetch further down, so the different outcome
    // comes from the silent flag alone.
    FakeRestGateway::fail(gateway.last(QStringLiteral("deviceApi.list")), QStringLiteral("boom"), true);
    EXPECT_EQ(store.devices().size(), 1);
    EXPECT_FALSE(store.offline());
    store.fetchDevices();
    // The request is still unanswered at this point.
    EXPECT_TRUE(store.loading());
    FakeRestGateway::fail(gateway.last(QStringLiteral("deviceApi.list")), QString(), true);
    // A normal fetch that fails empties the list and marks the store offline, where the silent one
    // kept the device and did neither.
    EXPECT_TRUE(store.devices().isEmpty());
    EXPECT_TRUE(store.offline());
}

TEST_F(DeviceTexts, SavingAGroupUnderItsOwnSubgroupIsRefusedWithoutARequest)
{
    FakeRestGateway gateway;
    DeviceStore store(gateway);
    store.setProject(QStringLiteral("plant_a"));
    // The cycle check works on the groups the store has loaded, so the tree must be answered
    // before saveGroup() is called.
    FakeRestGateway::ok(gateway.last(QStringLiteral("deviceApi.getGroupTree")), TREE);
    QString refused;
    store.saveGroup(QStringLiteral("plant"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Plant")},
                                                         {QStringLiteral("parentId"), QStringLiteral("line")}},
                    [&](const RestReply &r) { refused = r.message; });
    // line lies below plant by way of hall. The refusal reaches the same callback as a server
    // reply would, and before saveGroup() returns.
    EXPECT_EQ(refused, msg(QStringLiteral("system.devices.errorGroupCycle")));
    // last() gives null when no such request was made.
    EXPECT_EQ(gateway.last(QStringLiteral("deviceApi.updateGroup")), nullptr);

    // A move between branches is allowed, since yard does not lie below line.
    store.saveGroup(QStringLiteral("line"), QJsonObject{{QStringLiteral("parentId"), QStringLiteral("yard")}},
                    [](const RestReply &) {});
    auto *update = gateway.last(QStringLiteral("deviceApi.updateGroup"));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->request().path, QStringLiteral("/projects/plant_a/devices/groups/line"));
}

TEST(DeviceStore, MovesAndTemplateApplication)
{
    FakeRestGateway gateway;
    DeviceStore store(gateway);
    store.setProject(QStringLiteral("plant_a"));
    store.moveDevice(QStringLiteral("7"), QString(), [](const RestReply &) {});
    auto *move = gateway.last(QStringLiteral("deviceApi.move"));
    EXPECT_EQ(move->request().path, QStringLiteral("/projects/plant_a/devices/7/move"));
    // isNull() holds for an explicit JSON null but not for an absent key, so the body must contain
    // targetGroupId even when there is no group.
    EXPECT_TRUE(move->body().value(QStringLiteral("targetGroupId")).isNull()); // none: the top level
    // The id arrives as a number and has to appear in the path as plain "7".
    store.syncTemplate(json(R"({"id": 7, "templateId": "tpl-pump"})").toObject(), [](const RestReply &) {});
    EXPECT_EQ(gateway.last(QStringLiteral("deviceApi.applyTemplate"))->request().path,
              QStringLiteral("/projects/plant_a/devices/7/templates/tpl-pump/apply"));
    // A group goes with its devices only once the user agreed to the server's list.
    store.deleteGroup(QStringLiteral("hall"), false, [](const RestReply &) {});
    // Unconfirmed means no parameter at all, not confirm=false.
    EXPECT_EQ(velmora::testing::queryText(gateway.last(QStringLiteral("deviceApi.deleteGroup"))->request()), QString());
    store.deleteGroup(QStringLiteral("hall"), true, [](const RestReply &) {});
    EXPECT_EQ(velmora::testing::queryText(gateway.last(QStringLiteral("deviceApi.deleteGroup"))->request()),
              QStringLiteral("confirm=true"));
}
