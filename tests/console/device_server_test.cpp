/*
 * Runs the device store and the raw group operations against a live velmora-server, so refusals
 * and stored values come from the server itself. The fixture opens a store on project "demo" and
 * waits for its first load. A test then builds a form or group body, sends it through settle(),
 * which turns the callback into a returned reply, and reads the outcome back from the store. The
 * tests write to that project, so set-up must have finished before they start.
 */
#include "console_server_fixture.h"

#include "console/devices/device_form.h"
#include "console/devices/device_store.h"

namespace velmora::testing {
namespace {

// The device views' requests against velmora-server with its demo plant.
class DevicesAgainstServer : public ConsoleAgainstServer
{
protected:
    void SetUp() override
    {
        ConsoleAgainstServer::SetUp();
        // A return or a skip inside the base's SetUp leaves just that function, so this one has to
        // stop by itself before it dereferences the gateway.
        if (!gateway)
            return;
        // GTEST_SKIP also returns from here, so the store stays null and the test body does not
        // run.
        if (!send(api::pluginApi::list, {}).ok)
            GTEST_SKIP() << "this velmora-server serves no drivers";
        store = std::make_unique<DeviceStore>(*gateway);
        store->setProject(QStringLiteral("demo"));
        // Waiting for groups as well as for the end of loading avoids passing before a first
        // answer has come. A test below takes the first group row, which must exist.
        ASSERT_TRUE(waitUntil([&] { return !store->loading() && !store->groups().isEmpty(); }));
    }

    RestReply settle(const std::function<void(DeviceStore::Done)> &start)
    {
        // An empty optional means "no answer yet", which a reply with ok == false could not
        // express.
        std::optional<RestReply> answer;
        start([&](const RestReply &r) { answer = r; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // After a timeout the test has already been marked as failed; the caller then gets a
        // default reply instead of reading an empty optional.
        return answer.value_or(RestReply{});
    }
    QJsonObject deviceCoded(const QString &code)
    {
        store->setSearch(code);
        EXPECT_TRUE(waitUntil([&] { return !store->loading(); }));
        // The search is not relied on to be exact, so the code is compared again. An empty object
        // means that no device has it.
        for (const QJsonObject &d : store->devices()) {
            if (d.value(QStringLiteral("deviceCode")).toString() == code)
                return d;
        }
        return {};
    }

    std::unique_ptr<DeviceStore> store;
};

TEST_F(DevicesAgainstServer, AnMqttDeviceKeepsItsPasswordWhenEditedWithoutTypingIt)
{
    DeviceForm form = DeviceForm::create({});
    form.deviceCode = QStringLiteral("broker-1");
    form.deviceName = QStringLiteral("Broker");
    form.driver = QStringLiteral("mqtt");
    // No dialog is involved here, so the test fetches the driver's schema itself and hands it to
    // the connection before setting values.
    const RestReply schema = send(api::pluginApi::getSchema, [] {
        OperationArgs a;
        a.path.insert(QStringLiteral("protocol"), QStringLiteral("mqtt"));
        return a;
    }());
    ASSERT_TRUE(schema.ok);
    form.connection.setDriver(QStringLiteral("mqtt"), {}, schema.data());
    form.connection.setValue(QStringLiteral("brokerUrl"), QStringLiteral("mqtt://broker:1883"));
    form.connection.setValue(QStringLiteral("topic"), QStringLiteral("plant/#"));
    form.connection.setValue(QStringLiteral("password"), QStringLiteral("s3cret"));
    const RestReply created = settle([&](DeviceStore::Done done) { store->saveDevice({}, form.body(), done); });
    ASSERT_TRUE(created.ok) << qPrintable(created.messageWithDetails());

    const QJsonObject stored = deviceCoded(QStringLiteral("broker-1"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_NE(stored.value(QStringLiteral("connection")).toObject().value(QStringLiteral("password")).toString(),
              QStringLiteral("s3cret")); // never returned in the clear
    DeviceForm edited = DeviceForm::edit(stored);
    edited.deviceName = QStringLiteral("Broker A");
    // The key is left out altogether. An empty string or the server's replacement text would be
    // taken as a new value to store.
    EXPECT_FALSE(edited.body().value(QStringLiteral("connection")).toObject().contains(QStringLiteral("password")));
    const RestReply updated = settle([&](DeviceStore::Done done) { store->saveDevice(edited.id, edited.body(), done); });
    ASSERT_TRUE(updated.ok) << qPrintable(updated.messageWithDetails());

    // The server still holds the password: a check of the stored settings finds nothing missing.
    const QJsonObject again = deviceCoded(QStringLiteral("broker-1"));
    EXPECT_EQ(again.value(QStringLiteral("deviceName")).toString(), QStringLiteral("Broker A"));
    // The clear text cannot be read back, so a non-empty member is the sign that a password is
    // still held.
    EXPECT_FALSE(again.value(QStringLiteral("connection")).toObject().value(QStringLiteral("password")).toString().isEmpty());
}

TEST_F(DevicesAgainstServer, BadSettingsComeBackPerFieldAndGroupsRefuseLoops)
{
    DeviceForm form = DeviceForm::create({});
    form.deviceCode = QStringLiteral("plc-9");
    form.deviceName = QStringLiteral("PLC");
    form.driver = QStringLiteral("modbus_tcp");
    // 70000 is above 65535, the highest TCP port, so the settings must be refused with details
    // that can be mapped to a field.
    form.connection.setValue(QStringLiteral("port"), 70000);
    const RestReply refused = settle([&](DeviceStore::Done done) { store->saveDevice({}, form.body(), done); });
    ASSERT_FALSE(refused.ok);
    EXPECT_FALSE(device_text::fieldErrors(refused.details).isEmpty()) << qPrintable(refused.messageWithDetails());

    // Copied, not referenced: saving a group changes the store's rows, and this one is still
    // needed afterwards.
    const DeviceGroupTree::Row top = store->groups().rows().first();
    const RestReply made = settle([&](DeviceStore::Done done) {
        store->saveGroup({}, QJsonObject{{QStringLiteral("name"), QStringLiteral("Line 9")},
                                         {QStringLiteral("parentId"), top.group.id}},
                         done);
    });
    ASSERT_TRUE(made.ok) << qPrintable(made.message);
    // The reply to the save does not show that the tree has been reloaded. The wait ends when a
    // fourth row is there, so it depends on how many groups the demo project starts with.
    ASSERT_TRUE(waitUntil([&] { return store->groups().rows().size() > 3; }));
    QString childId;
    for (const auto &r : store->groups().rows()) {
        if (r.group.name == QLatin1String("Line 9"))
            childId = r.group.id;
    }
    ASSERT_FALSE(childId.isEmpty());
    EXPECT_FALSE(store->groups().canMoveUnder(top.group.id, childId));
    const RestReply loop = settle([&](DeviceStore::Done done) {
        store->saveGroup(top.group.id, QJsonObject{{QStringLiteral("name"), top.group.name},
                                                   {QStringLiteral("parentId"), childId}},
                         done);
    });
    EXPECT_FALSE(loop.ok); // refused before sending
    // Goes round the store, whose own check would keep this request from being sent.
    OperationArgs direct;
    direct.path = {{QStringLiteral("projectId"), QStringLiteral("demo")}, {QStringLiteral("groupId"), top.group.id}};
    direct.json = QJsonObject{{QStringLiteral("parentId"), childId}};
    EXPECT_FALSE(send(api::deviceApi::updateGroup, direct).ok); // and by the server when sent anyway
}

} // namespace
} // namespace velmora::testing
