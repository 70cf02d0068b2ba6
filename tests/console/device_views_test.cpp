/*
 * Exercises the device form, the group dialog, the device list and the template editor as real
 * widgets over a gateway that records requests and is answered by hand. A reply arrives when the
 * test gives it, so the test decides the order, late answers included, and then checks the
 * widgets' texts and the next request's path or body. The form and group tests share a store on
 * project "plant_a" through a fixture. The list and template tests give their view a gateway of
 * its own and keep a reference to it.
 */
#include "console/devices/device_form_dialog.h"
#include "console/devices/device_list_view.h"
#include "console/devices/device_store.h"
#include "console/devices/device_template_views.h"
#include "console/devices/group_dialog.h"
#include "console/projects/project_context.h"
#include "core/i18n/message_catalog.h"
#include "fake_rest_gateway.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeRestGateway;

namespace {

// The default port 502 expected below comes from this list, as the schema gives a range but no
// default. The driver "virtual" is not listed and so brings no defaults.
const char *PLUGINS = R"({"data": [{"protocol": "modbus_tcp", "defaultConnection": {"host": "127.0.0.1", "port": 502}},
                                   {"protocol": "opc_ua", "defaultConnection": {"endpoint": "opc.tcp://localhost:4840"}}]})";
const char *MODBUS_SCHEMA = R"({"data": {"properties": {"host": {"type": "string", "title": "Host"},
    "port": {"type": "number", "minimum": 1, "maximum": 65535}}, "required": ["host"]}})";
// There is no securityPolicy here, so the editor the test finds for it has to come from the
// dialog. The password is declared, so the dialog must not add a second one beside it.
const char *OPC_SCHEMA = R"({"data": {"properties": {"endpoint": {"type": "string"},
    "securityMode": {"type": "string", "enum": ["None", "Sign"]}, "username": {"type": "string"},
    "password": {"type": "string"}}}})";

struct FormFixture : ::testing::Test
{
    void SetUp() override
    {
        // Some assertions spell out texts such as "Online", so the locale is set before a widget
        // is built.
        velmora::testing::useEnglish();
        store.setProject(QStringLiteral("plant_a"));
    }
    // Opens the dialog and answers the driver list it asks for on construction, so the defaults
    // are known before a test chooses a driver. Other requests, such as those for templates or a
    // schema, stay open for the test to answer.
    std::unique_ptr<DeviceFormDialog> open(DeviceForm form)
    {
        auto dialog = std::make_unique<DeviceFormDialog>(store, gateway, std::move(form));
        FakeRestGateway::ok(gateway.last(QStringLiteral("pluginApi.list")), PLUGINS);
        return dialog;
    }
    // The store works on this gateway, so the gateway has to be declared first: members are built
    // in this order and destroyed in reverse.
    FakeRestGateway gateway;
    DeviceStore store{gateway};
};

} // namespace

TEST_F(FormFixture, SwitchingTheDriverKeepsWhatWasTypedAndAddsTheDefaultPort)
{
    auto dialog = open(DeviceForm::create({}));
    dialog->chooseDriver(QStringLiteral("virtual"));
    // A driver whose schema cannot be loaded must not block the choice of another one afterwards.
    FakeRestGateway::fail(gateway.last(QStringLiteral("pluginApi.getSchema")), QStringLiteral("no schema"));
    DeviceForm typed = dialog->form();
    dialog->chooseDriver(QStringLiteral("modbus_tcp"));
    FakeRestGateway::ok(gateway.last(QStringLiteral("pluginApi.getSchema")), MODBUS_SCHEMA);
    dialog->setConnectionValue(QStringLiteral("host"), QStringLiteral("10.1.1.9"));
    dialog->chooseDriver(QStringLiteral("opc_ua"));
    dialog->chooseDriver(QStringLiteral("modbus_tcp")); // the opc_ua answer arrives late and is ignored
    // The last three schema requests are for modbus_tcp, opc_ua and modbus_tcp again, so
    // rbegin()[1] is the one for opc_ua, which is outdated by now.
    FakeRestGateway::ok(gateway.of(QStringLiteral("pluginApi.getSchema")).rbegin()[1], OPC_SCHEMA);
    FakeRestGateway::ok(gateway.last(QStringLiteral("pluginApi.getSchema")), MODBUS_SCHEMA);
    // The typed host has survived the detour through opc_ua and the port is the driver's default.
    // Comparing the whole object also shows that no OPC UA endpoint was left behind.
    EXPECT_EQ(dialog->form().connection.body(),
              (QJsonObject{{QStringLiteral("host"), QStringLiteral("10.1.1.9")}, {QStringLiteral("port"), 502}}));
    EXPECT_EQ(dialog->form().driver, QStringLiteral("modbus_tcp"));
    EXPECT_NE(dialog->connectionEditor(QStringLiteral("port")), nullptr);
}

TEST_F(FormFixture, OpcUaSecuritySettingsAppearOnceAndTheStoredPasswordStaysHidden)
{
    // An edited device already has its driver, so the schema is requested without a call to
    // chooseDriver().
    auto dialog = open(DeviceForm::edit(QJsonDocument::fromJson(R"({"id": 4, "deviceCode": "opc-1", "deviceName": "OPC",
        "driver": "opc_ua", "connection": {"endpoint": "opc.tcp://plc:4840", "username": "op", "password": "hunter2"}})")
                                            .object()));
    FakeRestGateway::ok(gateway.last(QStringLiteral("pluginApi.getSchema")), OPC_SCHEMA);
    int passwordEditors = 0;
    // Counts by echo mode instead of by name, so a second password box under another name would be
    // found too.
    for (QLineEdit *e : dialog->findChildren<QLineEdit *>())
        passwordEditors += e->echoMode() == QLineEdit::Password ? 1 : 0;
    EXPECT_EQ(passwordEditors, 1);
    auto *password = qobject_cast<QLineEdit *>(dialog->connectionEditor(QStringLiteral("password")));
    ASSERT_NE(password, nullptr);
    // The form was loaded with "hunter2", yet the box stays empty and the placeholder says that
    // the secret is unchanged. An empty box therefore means "keep it", not "clear it".
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_EQ(password->placeholderText(), msg(QStringLiteral("system.devices.secretUnchanged")));
    EXPECT_NE(dialog->connectionEditor(QStringLiteral("securityMode")), nullptr);
    EXPECT_NE(dialog->connectionEditor(QStringLiteral("securityPolicy")), nullptr);

    dialog->submit();
    auto *update = gateway.last(QStringLiteral("deviceApi.update"));
    ASSERT_NE(update, nullptr);
    const QJsonObject connection = update->body().value(QStringLiteral("connection")).toObject();
    EXPECT_FALSE(connection.contains(QStringLiteral("password"))); // untouched: not sent
    EXPECT_EQ(connection.value(QStringLiteral("username")).toString(), QStringLiteral("op"));
    // The device code is not part of an update, although the form was loaded with one.
    EXPECT_FALSE(update->body().contains(QStringLiteral("deviceCode")));

    dialog->setConnectionValue(QStringLiteral("password"), QStringLiteral("new-secret"));
    dialog->submit();
    // If the second submit had sent nothing, last() would still return the first update, which has
    // no password, and the comparison would fail.
    EXPECT_EQ(gateway.last(QStringLiteral("deviceApi.update"))->body().value(QStringLiteral("connection")).toObject()
                  .value(QStringLiteral("password")).toString(),
              QStringLiteral("new-secret"));
}

TEST_F(FormFixture, ServerValidationShowsPerFieldAndAsLines)
{
    auto dialog = open(DeviceForm::create({}));
    // The boxes are found by object name, so renaming those objects in the dialog breaks this
    // test.
    dialog->findChild<QLineEdit *>(QStringLiteral("deviceCode"))->setText(QStringLiteral("pump-1"));
    dialog->findChild<QLineEdit *>(QStringLiteral("deviceName"))->setText(QStringLiteral("Pump"));
    dialog->chooseDriver(QStringLiteral("modbus_tcp"));
    FakeRestGateway::ok(gateway.last(QStringLiteral("pluginApi.getSchema")), MODBUS_SCHEMA);
    // No connection value is typed: the driver's defaults already fill the host that the schema
    // requires, so the form is complete enough to be sent.
    dialog->submit();
    auto *create = gateway.last(QStringLiteral("deviceApi.create"));
    ASSERT_NE(create, nullptr);
    FakeRestGateway::fail(create, QStringLiteral("Validation failed"), false,
                          R"([{"field": "deviceCode", "message": "already used"},
                              {"field": "connection.port", "message": "must be 1..65535"}])");
    EXPECT_EQ(dialog->errorText().split(u'\n').size(), 4); // the message, the detail label and two details
    // The server names a connection setting with its prefix, as in "connection.port", while the
    // dialog knows the editor as "port". A plain name such as "deviceCode" is used as it is.
    EXPECT_EQ(dialog->fieldError(QStringLiteral("deviceCode")), QStringLiteral("already used"));
    EXPECT_EQ(dialog->fieldError(QStringLiteral("port")), QStringLiteral("must be 1..65535"));
}

TEST_F(FormFixture, CheckingAskTheServerAndAChangeClearsTheAnswer)
{
    auto dialog = open(DeviceForm::create({}));
    dialog->chooseDriver(QStringLiteral("modbus_tcp"));
    FakeRestGateway::ok(gateway.last(QStringLiteral("pluginApi.getSchema")), MODBUS_SCHEMA);
    dialog->check();
    auto *validate = gateway.last(QStringLiteral("pluginApi.validate"));
    EXPECT_EQ(validate->request().path, QStringLiteral("/plugins/modbus_tcp/validate"));
    // The request itself succeeds; the verdict is in its data. The dialog therefore has to look at
    // "valid" and not just at the reply's ok flag.
    FakeRestGateway::ok(validate, R"({"data": {"valid": false, "errors": [{"field": "host", "message": "unreachable"}]}})");
    auto *result = dialog->findChild<QLabel *>(QStringLiteral("deviceCheckResult"));
    EXPECT_TRUE(result->text().contains(QStringLiteral("unreachable")));
    EXPECT_EQ(dialog->fieldError(QStringLiteral("host")), QStringLiteral("unreachable"));
    dialog->setConnectionValue(QStringLiteral("host"), QStringLiteral("10.0.0.2"));
    // The verdict was about the old host, so it must not stay on show once a setting has changed.
    EXPECT_TRUE(result->text().isEmpty());
}

TEST_F(FormFixture, ATemplateBringsItsDriverAndDeviceType)
{
    auto dialog = open(DeviceForm::create({}));
    FakeRestGateway::ok(gateway.last(QStringLiteral("templateApi.list")),
                        R"({"data": [{"id": 3, "name": "Pump", "deviceType": "pump", "driver": "modbus_tcp"}]})");
    auto *templates = dialog->findChild<QComboBox *>(QStringLiteral("deviceTemplate"));
    // The single template is at index 1, so one entry stands before it in the box.
    templates->setCurrentIndex(1);
    // The server sent the id as the number 3; the form keeps ids as text.
    EXPECT_EQ(dialog->form().templateId, QStringLiteral("3"));
    EXPECT_EQ(dialog->form().type, QStringLiteral("pump"));
    EXPECT_EQ(dialog->form().driver, QStringLiteral("modbus_tcp"));
    // Taking over the template's driver has to request that driver's schema too, as choosing it by
    // hand does, or the connection would have no editors for it.
    EXPECT_EQ(gateway.last(QStringLiteral("pluginApi.getSchema"))->request().path, QStringLiteral("/plugins/modbus_tcp/schema"));
}

TEST_F(FormFixture, TheGroupDialogOffersNoParentThatWouldCloseALoop)
{
    // The fixture's setProject() has already asked for the tree. It must be answered before the
    // dialogs are built, because find() looks the groups up in it.
    FakeRestGateway::ok(gateway.last(QStringLiteral("deviceApi.getGroupTree")),
                        R"({"data": [{"group": {"id": "plant", "name": "Plant"}, "children": [
                              {"group": {"id": "hall", "name": "Hall"}}]}]})");
    GroupDialog dialog(store, *store.groups().find(QStringLiteral("plant")));
    // Plant cannot go under itself or under Hall, its own child, so just the empty entry for "no
    // parent" is left.
    EXPECT_EQ(dialog.parentChoices(), QStringList{QString()});
    GroupDialog child(store, *store.groups().find(QStringLiteral("hall")));
    // Hall has no children, so Plant stays available and only Hall itself drops out.
    EXPECT_EQ(child.parentChoices(), (QStringList{QString(), QStringLiteral("plant")}));
    child.setName(QString());
    child.submit();
    // An empty name is refused by the dialog with a text from the catalogue.
    EXPECT_EQ(child.errorText(), msg(QStringLiteral("system.devices.errorGroupNameEmpty")));
}

TEST(DeviceListView, StartsOnTheDefaultProjectAndShowsTemplateNames)
{
    velmora::testing::useEnglish();
    auto owned = std::make_unique<FakeRestGateway>();
    // Ownership moves into the view below, so the reference is taken while the pointer is still
    // held here. It is valid as long as the view keeps the gateway.
    FakeRestGateway &server = *owned;
    velmora::testing::FakeProjectContext window;
    // The default project is asked for through the window's context, which has its own fake
    // server, so it must be answered there and not on the view's gateway.
    FakeRestGateway &defaults = *window.server;
    DeviceListView view(std::move(owned), *window.context);
    FakeRestGateway::ok(server.last(QStringLiteral("projectApi.list")),
                        R"({"data": [{"projectId": "a", "name": "A"}, {"projectId": "demo", "name": "Demo"}]})");
    FakeRestGateway::ok(defaults.last(QStringLiteral("projectApi.getDefaultProject")), R"({"data": {"projectId": "demo"}})");
    auto *list = server.last(QStringLiteral("deviceApi.list"));
    ASSERT_NE(list, nullptr);
    // "demo" comes second in the project list, so this shows that the default project was used and
    // not simply the first entry.
    EXPECT_EQ(list->args.path.value(QStringLiteral("projectId")), QStringLiteral("demo"));
    // The device carries just the template's id, "tpl-1"; this answer supplies the name that the
    // table shows for it.
    FakeRestGateway::ok(server.last(QStringLiteral("templateApi.list")), R"({"data": [{"id": "tpl-1", "name": "Pump template"}]})");
    FakeRestGateway::ok(list, R"({"data": [{"id": 1, "deviceName": "Pump", "deviceCode": "pump-1", "status": "online",
                                            "templateId": "tpl-1", "scanRate": 1500}], "pagination": {"total": 1, "totalPages": 1}})");
    auto *table = view.findChild<QTableWidget *>(QStringLiteral("deviceTable"));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("Online"));
    // The scan rate arrives in milliseconds and is shown in seconds: 1500 becomes "1.5s".
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("1.5s"));
    EXPECT_EQ(table->item(0, 11)->text(), QStringLiteral("Pump template"));
}

TEST(DeviceTemplates, EditorKeepsUnshownTagMembersAndRefusesNamelessTags)
{
    velmora::testing::useEnglish();
    const DeviceTemplateForm loaded = DeviceTemplateForm::fromJson(QJsonDocument::fromJson(R"({"id": "tpl-1",
        "name": "Pump", "deviceType": "modbus_tcp", "tags": [{"name": "speed", "address": 40001, "dataType": "float",
        "scale": 0.1, "direction": "read"}]})").object());
    // The address arrives as the number 40001 and is kept as text.
    EXPECT_EQ(loaded.tags.value(0).address, QStringLiteral("40001"));
    const QJsonObject tag = loaded.body().value(QStringLiteral("tags")).toArray().first().toObject();
    // The form has to carry members it does not show through to the body, or saving a template
    // would drop its scale and direction.
    EXPECT_EQ(tag.value(QStringLiteral("scale")).toDouble(), 0.1);
    EXPECT_EQ(tag.value(QStringLiteral("direction")).toString(), QStringLiteral("read"));

    auto owned = std::make_unique<FakeRestGateway>();
    FakeRestGateway &server = *owned;
    DeviceTemplateListView view(std::move(owned));
    FakeRestGateway::ok(server.last(QStringLiteral("templateApi.list")), R"({"data": [{"id": "tpl-1", "name": "Pump"}]})");
    view.selectRow(0);
    // With false the editor opens on the selected row, which is why the full template is then
    // requested by its id.
    view.openEditor(false);
    // The answer has no tags, so the one added below lands in row 0.
    FakeRestGateway::ok(server.last(QStringLiteral("templateApi.getById")),
                        QJsonDocument(QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("id"), QStringLiteral("tpl-1")},
                                                                                          {QStringLiteral("name"), QStringLiteral("Pump")}}}})
                            .toJson()
                            .constData());
    auto *editor = view.findChild<DeviceTemplateEditor *>();
    ASSERT_NE(editor, nullptr);
    editor->addTag({});
    editor->submit();
    // The nameless tag is caught in the editor: no update has gone out, and the error text tells
    // why.
    EXPECT_EQ(server.last(QStringLiteral("templateApi.update")), nullptr);
    EXPECT_EQ(editor->errorText(), msg(QStringLiteral("system.deviceTemplates.errorTagName")));
    // The first column holds the tag's name, so this edit removes the cause of the refusal and the
    // same editor can be submitted again.
    editor->findChild<QTableWidget *>()->item(0, 0)->setText(QStringLiteral("flow"));
    editor->submit();
    auto *update = server.last(QStringLiteral("templateApi.update"));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->request().path, QStringLiteral("/templates/tpl-1"));
    EXPECT_EQ(update->body().value(QStringLiteral("tags")).toArray().first().toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("flow"));
}
