/*
 * Tests devices and what surrounds them, over HTTP: code rules, driver checks, secrets, groups,
 * templates and tags. The fixture starts a server and creates project p1, and its helpers build
 * requests below that project and pick ids out of the answers. Those ids then go into the paths of
 * later calls, so most tests are a chain in which each step relies on the state the previous one
 * left. One test also reads the device store directly, because the API does not reveal stored
 * secrets.
 */
#include "server_fixture.h"

#include "scada-server/core/devices/device_store.h"

namespace velmora::server::testing {
namespace {

class DeviceTest : public ServerFixture
{
protected:
    // Project p1 must exist before any device request, as the paths used below lie under it. A
    // failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs against a
    // missing project.
    void SetUp() override
    {
        ServerFixture::SetUp();
        startServer(false);
        m_token = adminToken();
        ASSERT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"p1","projectName":"Plant"})").status, 200);
    }
    // An empty object is sent as no body at all, not as {}. A test that needs the server to see a
    // JSON body has to put at least one member in it.
    HttpResult api(const QByteArray &method, const QByteArray &path, const QJsonObject &body = {})
    {
        return call(method, "/api/v1" + path, m_token, body.isEmpty() ? QByteArray() : json(body));
    }
    // Entries in extra are inserted last and replace a default with the same key: passing driver
    // "opc_ua" overrides "virtual", while a groupId is simply added.
    HttpResult createDevice(const QString &code, const QJsonObject &extra = {})
    {
        QJsonObject body{{QStringLiteral("deviceCode"), code},
                         {QStringLiteral("deviceName"), code.toUpper()},
                         {QStringLiteral("driver"), QStringLiteral("virtual")}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        return api("POST", "/projects/p1/devices", body);
    }
    // Looks the id up through the list search and takes the first hit, so the code passed in
    // should not also match another device that sorts earlier. Gives an empty array if nothing is
    // found.
    QByteArray deviceId(const QString &code)
    {
        const QJsonArray found = api("GET", "/projects/p1/devices?search=" + code.toUtf8()).data().toArray();
        return found.isEmpty() ? QByteArray()
                               : QByteArray::number(found.first().toObject().value(QStringLiteral("id")).toInteger());
    }
    // Meant for answers that succeeded: if there is no id in the data, toInteger() falls back to 0
    // and the result is "0", which later calls would put into their paths.
    static QByteArray idOf(const HttpResult &r)
    {
        return QByteArray::number(r.data().toObject().value(QStringLiteral("id")).toInteger());
    }
    QString m_token;
};

TEST_F(DeviceTest, DeviceCodesFollowTheRule)
{
    struct Case
    {
        QString code;
        int status;
    };
    // The two long codes sit on either side of the limit: 1 + 63 characters is accepted and 1 + 64
    // is refused. The other refused codes have an upper-case letter, a leading digit, a space, or
    // no characters.
    const Case cases[] = {
        {QStringLiteral("pump-01"), 200},
        {QStringLiteral("a") + QString(63, QLatin1Char('b')), 200}, // 64 characters
        {QStringLiteral("Pump-01"), 400},
        {QStringLiteral("1pump"), 400},
        {QStringLiteral("a") + QString(64, QLatin1Char('b')), 400}, // 65 characters
        {QStringLiteral("pump 1"), 400},
        {QString(), 400},
    };
    for (const Case &c : cases) {
        const HttpResult r = createDevice(c.code);
        EXPECT_EQ(r.status, c.status) << c.code.toStdString() << ' ' << r.body.toStdString();
        // A refusal must also say which field is at fault, so that a form can mark it.
        if (c.status == 400) {
            EXPECT_EQ(r.json().value(QStringLiteral("details")).toArray().first().toObject().value(QStringLiteral("field")),
                      QStringLiteral("deviceCode"));
        }
    }
    // pump-01 was created by the loop above, so the code is well formed and the refusal is a
    // conflict, 409 instead of 400.
    EXPECT_EQ(createDevice(QStringLiteral("pump-01")).status, 409);
    const QByteArray id = deviceId(QStringLiteral("pump-01"));
    // pump-02 is a valid and unused code. The 400 therefore means that a device's code cannot be
    // changed once it has been created.
    EXPECT_EQ(api("PATCH", "/projects/p1/devices/" + id, {{QStringLiteral("deviceCode"), QStringLiteral("pump-02")}}).status,
              400);
}

TEST_F(DeviceTest, AFailedCreateNamesEveryBadField)
{
    // Three faults in one request: deviceName is missing, connection has no host, and 70000 is
    // above 65535, the highest port number.
    const HttpResult r = api("POST", "/projects/p1/devices",
                             {{QStringLiteral("deviceCode"), QStringLiteral("plc1")},
                              {QStringLiteral("driver"), QStringLiteral("modbus_tcp")},
                              {QStringLiteral("connection"), QJsonObject{{QStringLiteral("port"), 70000}}}});
    ASSERT_EQ(r.status, 400);
    QStringList fields;
    for (const QJsonValue &d : r.json().value(QStringLiteral("details")).toArray())
        fields.append(d.toObject().value(QStringLiteral("field")).toString());
    // The lists are compared in order, so deviceName has to come before the connection fields.
    // Fields inside the connection are named with their full path, such as connection.port.
    EXPECT_EQ(fields, (QStringList{QStringLiteral("deviceName"), QStringLiteral("connection.host"),
                                   QStringLiteral("connection.port")}));
    EXPECT_EQ(api("GET", "/projects/p1/devices").json().value(QStringLiteral("pagination")).toObject().value(
                  QStringLiteral("total")),
              0);
}

TEST_F(DeviceTest, TheDriverCheckAnswersPerField)
{
    // badFields holds plain names such as "port", because the driver check looks at the connection
    // alone; creating a device reports the same field as connection.port.
    struct Case
    {
        const char *protocol;
        QJsonObject connection;
        QStringList badFields;
    };
    // The first case is the valid one and expects no errors. In the third the port is the text
    // "502": the number would pass, so the type is checked and not converted. The remaining cases
    // spoil a single value each: the URL scheme, the security mode and the baud rate.
    const Case cases[] = {
        {"modbus_tcp", {{QStringLiteral("host"), QStringLiteral("10.0.0.2")}, {QStringLiteral("port"), 502}}, {}},
        {"modbus_tcp", {}, {QStringLiteral("host"), QStringLiteral("port")}},
        {"modbus_tcp", {{QStringLiteral("host"), QStringLiteral("h")}, {QStringLiteral("port"), QStringLiteral("502")}},
         {QStringLiteral("port")}},
        {"opc_ua", {{QStringLiteral("endpointUrl"), QStringLiteral("http://plc")}}, {QStringLiteral("endpointUrl")}},
        {"opc_ua",
         {{QStringLiteral("endpointUrl"), QStringLiteral("opc.tcp://plc:4840")},
          {QStringLiteral("securityMode"), QStringLiteral("Loud")}},
         {QStringLiteral("securityMode")}},
        {"modbus_rtu", {{QStringLiteral("serialPort"), QStringLiteral("COM3")}, {QStringLiteral("baudRate"), 1234}},
         {QStringLiteral("baudRate")}},
    };
    for (const Case &c : cases) {
        // Starting from a QByteArray is necessary: "/plugins/" and c.protocol are both plain
        // character pointers, which cannot be added.
        const HttpResult r = api("POST", QByteArray("/plugins/") + c.protocol + "/validate",
                                 {{QStringLiteral("connection"), c.connection}});
        // A connection with errors still answers 200, since the check itself worked; the findings
        // are in data, as valid and errors.
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
        QStringList fields;
        for (const QJsonValue &e : r.data().toObject().value(QStringLiteral("errors")).toArray())
            fields.append(e.toObject().value(QStringLiteral("field")).toString());
        EXPECT_EQ(fields, c.badFields) << c.protocol << ' ' << r.body.toStdString();
        EXPECT_EQ(r.data().toObject().value(QStringLiteral("valid")).toBool(), c.badFields.isEmpty());
    }
    // The body carries a dummy member because api() would send nothing for an empty object. The
    // 404 is about the unknown driver.
    EXPECT_EQ(api("POST", "/plugins/profibus/validate", {{QStringLiteral("x"), 1}}).status, 404);
    // The schema flags the password as secret, and it is the same field that the next test expects
    // to be masked in answers.
    const QJsonObject schema = api("GET", "/plugins/opc_ua/schema").data().toObject();
    EXPECT_TRUE(schema.value(QStringLiteral("properties")).toObject().value(QStringLiteral("password")).toObject().value(
        QStringLiteral("secret")).toBool());
}

TEST_F(DeviceTest, ConnectionSecretsAreWriteOnly)
{
    const QJsonObject connection{{QStringLiteral("endpointUrl"), QStringLiteral("opc.tcp://plc:4840")},
                                 {QStringLiteral("username"), QStringLiteral("op")},
                                 {QStringLiteral("password"), QStringLiteral("s3cret-pw")}};
    const HttpResult created = createDevice(QStringLiteral("plc1"), {{QStringLiteral("driver"), QStringLiteral("opc_ua")},
                                                                     {QStringLiteral("connection"), connection}});
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const QByteArray id = idOf(created);
    const QString stored = QStringLiteral("password");
    // Reads the connection from the store inside the server process, since answers over HTTP only
    // show the mask. It fetches anew on each call, so it can be used after every PATCH.
    const auto storedPassword = [&] {
        return m_server->deviceStore().devices.storedConnection(QStringLiteral("p1"), QString::fromLatin1(id)).value().value(stored);
    };
    // The secret could leak through any answer that contains the device, so creating, reading one
    // and listing are all checked, both for the missing secret and for the mask in its place.
    for (const HttpResult &r : {created, api("GET", "/projects/p1/devices/" + id), api("GET", "/projects/p1/devices")}) {
        EXPECT_FALSE(r.body.contains("s3cret-pw")) << r.body.toStdString();
        EXPECT_TRUE(r.body.contains("\"password\":\"******\"")) << r.body.toStdString();
    }

    struct Step
    {
        const char *what;
        QJsonObject patch;
        QJsonValue expected;
    };
    // The four variants share endpoint and user name and differ only in the password: the mask, a
    // new value, an explicit null, and no password key at all.
    QJsonObject masked = connection;
    masked.insert(stored, QStringLiteral("******"));
    QJsonObject changed = connection;
    changed.insert(stored, QStringLiteral("n3w-pw"));
    QJsonObject cleared = connection;
    cleared.insert(stored, QJsonValue());
    QJsonObject without = connection;
    without.remove(stored);
    // The steps run in this order on one device, each starting from the state the last one left.
    // The password survives the first three, becomes n3w-pw in the fourth and is removed in the
    // fifth. Undefined is what QJsonObject gives for a missing key, so a stored null would not
    // pass.
    const Step steps[] = {
        {"no connection", {{QStringLiteral("deviceName"), QStringLiteral("PLC")}}, QStringLiteral("s3cret-pw")},
        {"masked value sent back", {{QStringLiteral("connection"), masked}}, QStringLiteral("s3cret-pw")},
        {"secret left out", {{QStringLiteral("connection"), without}}, QStringLiteral("s3cret-pw")},
        {"new value", {{QStringLiteral("connection"), changed}}, QStringLiteral("n3w-pw")},
        {"null clears", {{QStringLiteral("connection"), cleared}}, QJsonValue(QJsonValue::Undefined)},
    };
    for (const Step &s : steps) {
        const HttpResult r = api("PATCH", "/projects/p1/devices/" + id, s.patch);
        ASSERT_EQ(r.status, 200) << s.what << ' ' << r.body.toStdString();
        EXPECT_EQ(storedPassword(), s.expected) << s.what;
        // Both passwords end in pw, so looking for pw followed by the closing quote catches the
        // old and the new one with a single check.
        EXPECT_FALSE(r.body.contains("pw\"")) << s.what;
    }
}

TEST_F(DeviceTest, ListPagesSearchesAndFiltersByGroupAndStatus)
{
    // Line is placed inside Area, so the group filter can be tested with a device that is only
    // indirectly in Area.
    const QByteArray area = idOf(api("POST", "/projects/p1/devices/groups", {{QStringLiteral("name"), QStringLiteral("Area")}}));
    const QByteArray line = idOf(api("POST", "/projects/p1/devices/groups",
                                     {{QStringLiteral("name"), QStringLiteral("Line")}, {QStringLiteral("parentId"), area.toInt()}}));
    createDevice(QStringLiteral("pump1"), {{QStringLiteral("groupId"), area.toInt()}});
    createDevice(QStringLiteral("pump2"), {{QStringLiteral("groupId"), line.toInt()}});
    // The disabled device is the one expected to count as offline in the status filter below.
    createDevice(QStringLiteral("valve1"), {{QStringLiteral("enabled"), false}});
    struct Case
    {
        QByteArray query;
        QStringList codes;
        int total;
    };
    // Page 2 with two per page holds just the third device, yet the total stays 3. PUMP finds the
    // lower-case codes, so the search ignores case. Filtering by Area also returns pump2, which is
    // in Line, while filtering by Line returns pump2 alone.
    const Case cases[] = {
        {"", {QStringLiteral("pump1"), QStringLiteral("pump2"), QStringLiteral("valve1")}, 3},
        {"?page=2&pageSize=2", {QStringLiteral("valve1")}, 3},
        {"?search=PUMP", {QStringLiteral("pump1"), QStringLiteral("pump2")}, 2},
        {"?groupId=" + area, {QStringLiteral("pump1"), QStringLiteral("pump2")}, 2},
        {"?groupId=" + line, {QStringLiteral("pump2")}, 1},
        {"?status=offline", {QStringLiteral("valve1")}, 1},
        {"?sortBy=deviceCode&sortOrder=desc", {QStringLiteral("valve1"), QStringLiteral("pump2"), QStringLiteral("pump1")}, 3},
    };
    // The codes are compared as an ordered list, so the sort order is tested too; the total is the
    // number of matches before paging.
    for (const Case &c : cases) {
        const HttpResult r = api("GET", "/projects/p1/devices" + c.query);
        QStringList codes;
        for (const QJsonValue &d : r.data().toArray())
            codes.append(d.toObject().value(QStringLiteral("deviceCode")).toString());
        EXPECT_EQ(codes, c.codes) << c.query.toStdString();
        EXPECT_EQ(r.json().value(QStringLiteral("pagination")).toObject().value(QStringLiteral("total")).toInt(), c.total);
    }
    EXPECT_EQ(api("GET", "/projects/nowhere/devices").status, 404);

    // Moving to the top level and back.
    const QByteArray pump2 = deviceId(QStringLiteral("pump2"));
    // A null target means the top level. isNull() also requires the groupId key to be present in
    // the answer, as a missing key is not null.
    EXPECT_TRUE(api("POST", "/projects/p1/devices/" + pump2 + "/move", {{QStringLiteral("targetGroupId"), QJsonValue()}})
                    .data().toObject().value(QStringLiteral("groupId")).isNull());
    // The device exists and only the target group does not, so this is a bad value, 400, and not
    // 404.
    EXPECT_EQ(api("POST", "/projects/p1/devices/" + pump2 + "/move", {{QStringLiteral("targetGroupId"), 999}}).status, 400);
}

TEST_F(DeviceTest, GroupsNeverFormACycle)
{
    // A null parent puts the group at the top level; otherwise the parent is the number of an
    // existing group.
    const auto make = [&](const char *name, const QJsonValue &parent) {
        return idOf(api("POST", "/projects/p1/devices/groups",
                        {{QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("parentId"), parent}}));
    };
    const QByteArray a = make("A", QJsonValue());
    const QByteArray b = make("B", a.toInt());
    const QByteArray c = make("C", b.toInt());
    // The chain is A, then B, then C. A cannot go under itself, nor under C, its grandchild,
    // because following the parents would then lead from C to B to A and back to C. Checking only
    // the direct parent would miss the second case.
    for (const QByteArray &target : {a, c}) {
        const HttpResult r = api("PATCH", "/projects/p1/devices/groups/" + a, {{QStringLiteral("parentId"), target.toInt()}});
        EXPECT_EQ(r.status, 400) << target.toStdString();
    }
    // After both refusals A must still be at the top, with nothing changed halfway.
    EXPECT_EQ(api("GET", "/projects/p1/devices/groups/" + a).data().toObject().value(QStringLiteral("parentId")),
              QJsonValue());
    // Moving a group elsewhere is fine: C to the top, then A under C.
    EXPECT_EQ(api("PATCH", "/projects/p1/devices/groups/" + c, {{QStringLiteral("parentId"), QJsonValue()}}).status, 200);
    // This is the same move that was refused above. It works now because C no longer lies below A;
    // B stays under A and moves along with it.
    EXPECT_EQ(api("PATCH", "/projects/p1/devices/groups/" + a, {{QStringLiteral("parentId"), c.toInt()}}).status, 200);
    const QJsonArray tree = api("GET", "/projects/p1/devices/groups/tree").data().toArray();
    ASSERT_EQ(tree.size(), 1);
    EXPECT_EQ(tree.first().toObject().value(QStringLiteral("name")), QStringLiteral("C"));
    QStringList path;
    // The path runs from the top down and includes the group asked for, so B comes last.
    for (const QJsonValue &g : api("GET", "/projects/p1/devices/groups/" + b + "/path").data().toArray())
        path.append(g.toObject().value(QStringLiteral("name")).toString());
    EXPECT_EQ(path, (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    // A group of another project is no parent.
    ASSERT_EQ(call("POST", "/api/v1/projects", m_token, R"({"projectId":"p2","name":"Other"})").status, 200);
    // Uses call() directly because api() with the paths of this test would address p1. Group A
    // does exist, but in p1, so the parent is refused for p2.
    EXPECT_EQ(call("POST", "/api/v1/projects/p2/devices/groups", m_token, json({{QStringLiteral("name"), QStringLiteral("X")},
                                                                                {QStringLiteral("parentId"), a.toInt()}}))
                  .status,
              400);
}

TEST_F(DeviceTest, DeletingAGroupWithDevicesNeedsConfirmation)
{
    const QByteArray area = idOf(api("POST", "/projects/p1/devices/groups", {{QStringLiteral("name"), QStringLiteral("Area")}}));
    const QByteArray line = idOf(api("POST", "/projects/p1/devices/groups",
                                     {{QStringLiteral("name"), QStringLiteral("Line")}, {QStringLiteral("parentId"), area.toInt()}}));
    // The pump is in Line and not directly in Area, so the refusal below depends on the server
    // looking into subgroups as well.
    const QByteArray pump = idOf(createDevice(QStringLiteral("pump1"), {{QStringLiteral("groupId"), line.toInt()}}));

    const HttpResult refused = api("DELETE", "/projects/p1/devices/groups/" + area);
    EXPECT_EQ(refused.status, 409);
    // A conflict can have several causes; this code lets a client recognise the one it can resolve
    // by asking the user and repeating the call with confirm=true.
    EXPECT_EQ(refused.code(), QStringLiteral("CONFIRMATION_REQUIRED"));
    EXPECT_TRUE(refused.json().value(QStringLiteral("message")).toString().contains(QStringLiteral("pump1")));
    // The refused call must not have deleted anything yet.
    EXPECT_EQ(api("GET", "/projects/p1/devices/" + pump).status, 200);

    const HttpResult done = api("DELETE", "/projects/p1/devices/groups/" + area + "?confirm=true");
    ASSERT_EQ(done.status, 200);
    // Area and the Line inside it make two groups, and the device is reported by its code along
    // with them.
    EXPECT_EQ(done.data().toObject().value(QStringLiteral("removedGroups")).toInt(), 2);
    EXPECT_EQ(done.data().toObject().value(QStringLiteral("removedDevices")).toArray().first().toObject().value(
                  QStringLiteral("deviceCode")),
              QStringLiteral("pump1"));
    EXPECT_EQ(api("GET", "/projects/p1/devices/" + pump).status, 404);
    // An empty group goes without asking.
    const QByteArray empty = idOf(api("POST", "/projects/p1/devices/groups", {{QStringLiteral("name"), QStringLiteral("E")}}));
    EXPECT_EQ(api("DELETE", "/projects/p1/devices/groups/" + empty).status, 200);
}

TEST_F(DeviceTest, TemplatesGiveTagsAndSynchroniseKeepingIds)
{
    // flow brings its own key, while level has only a name, so its key must be derived: "Tank
    // level" becomes tank_level.
    const QJsonObject flow{{QStringLiteral("key"), QStringLiteral("flow")}, {QStringLiteral("name"), QStringLiteral("Flow")}};
    const QJsonObject level{{QStringLiteral("name"), QStringLiteral("Tank level")}, {QStringLiteral("unit"), QStringLiteral("%")}};
    const HttpResult tmpl = api("POST", "/templates", {{QStringLiteral("name"), QStringLiteral("Pump")},
                                                        {QStringLiteral("deviceType"), QStringLiteral("virtual")},
                                                        {QStringLiteral("tags"), QJsonArray{flow, level}}});
    ASSERT_EQ(tmpl.status, 200) << tmpl.body.toStdString();
    const QByteArray templateId = idOf(tmpl);
    const QByteArray device = idOf(createDevice(QStringLiteral("pump7"), {{QStringLiteral("templateId"), templateId.toInt()}}));
    // Asks the server each time it is called, so the same lambda serves before and after the
    // synchronisation.
    const auto tagIds = [&] {
        QStringList ids;
        for (const QJsonValue &t : api("GET", "/projects/p1/devices/" + device + "/tags").data().toArray())
            ids.append(t.toObject().value(QStringLiteral("id")).toString());
        return ids;
    };
    // A tag id is the device code, a dot and the key: pump7 and flow give pump7.flow.
    EXPECT_EQ(tagIds(), (QStringList{QStringLiteral("pump7.flow"), QStringLiteral("pump7.tank_level")}));

    const QJsonObject speed{{QStringLiteral("key"), QStringLiteral("speed")}, {QStringLiteral("name"), QStringLiteral("Speed")}};
    // Level is replaced by speed. A change to the tags raises the version from 1 to 2, while the
    // description changed in the next call leaves it at 2.
    const HttpResult v2 = api("PATCH", "/templates/" + templateId, {{QStringLiteral("tags"), QJsonArray{flow, speed}}});
    EXPECT_EQ(v2.data().toObject().value(QStringLiteral("version")).toInt(), 2);
    EXPECT_EQ(api("PATCH", "/templates/" + templateId, {{QStringLiteral("description"), QStringLiteral("d")}})
                  .data().toObject().value(QStringLiteral("version")).toInt(),
              2);
    // Changing a template does not reach devices by itself: the device still records version 1
    // until it is synchronised.
    EXPECT_EQ(api("GET", "/projects/p1/devices/" + device).data().toObject().value(QStringLiteral("templateVersion")).toInt(), 1);

    const HttpResult synced = api("POST", "/projects/p1/devices/" + device + "/templates/" + templateId + "/sync");
    ASSERT_EQ(synced.status, 200) << synced.body.toStdString();
    // flow is in both versions and keeps its id, tank_level is no longer in the template and goes,
    // and speed is added.
    EXPECT_EQ(tagIds(), (QStringList{QStringLiteral("pump7.flow"), QStringLiteral("pump7.speed")}));
    EXPECT_EQ(api("GET", "/projects/p1/devices/" + device).data().toObject().value(QStringLiteral("templateVersion")).toInt(), 2);

    // A bad tag in a template is refused whole; the template keeps its tags.
    const HttpResult bad = api("PATCH", "/templates/" + templateId,
                               {{QStringLiteral("tags"), QJsonArray{flow, QJsonObject{{QStringLiteral("name"), QStringLiteral("X")},
                                                                                      {QStringLiteral("dataType"), QStringLiteral("text")}}}}});
    EXPECT_EQ(bad.status, 400);
    // flow alone would have been valid, so a version still at 2 shows that the list was not
    // accepted in part.
    EXPECT_EQ(api("GET", "/templates/" + templateId).data().toObject().value(QStringLiteral("version")).toInt(), 2);
    // The template index groups by industry and category.
    EXPECT_EQ(api("GET", "/templates/index").data().toObject().value(QStringLiteral("industries")).toArray().size(), 1);
}

TEST_F(DeviceTest, TagIdsAreUniqueAndSafe)
{
    // Two devices are needed to separate the rules that hold across the project from those that
    // hold within one device.
    const QByteArray one = idOf(createDevice(QStringLiteral("pump1")));
    const QByteArray two = idOf(createDevice(QStringLiteral("pump2")));
    const auto addTag = [&](const QByteArray &device, const QJsonObject &tag) {
        return api("POST", "/projects/p1/devices/" + device + "/tags", tag);
    };
    EXPECT_EQ(addTag(one, {{QStringLiteral("id"), QStringLiteral("line.flow")}, {QStringLiteral("name"), QStringLiteral("Flow")}}).status,
              200);
    // The same id on another device is a conflict, so an id given by the caller must be unique
    // beyond its own device.
    EXPECT_EQ(addTag(two, {{QStringLiteral("id"), QStringLiteral("line.flow")}, {QStringLiteral("name"), QStringLiteral("Flow")}}).status,
              409);
    EXPECT_EQ(addTag(one, {{QStringLiteral("name"), QStringLiteral("Flow")}}).status, 409); // same name on one device
    // Tag ids become part of the URL path, as in the PATCH and DELETE calls below, and an id with
    // dots and a slash like this one is refused.
    EXPECT_EQ(addTag(one, {{QStringLiteral("id"), QStringLiteral("../x")}, {QStringLiteral("name"), QStringLiteral("Y")}}).status,
              400);
    // With no id sent, one is built from the device code and the name, in lower case and with an
    // underscore for the space.
    const HttpResult generated = addTag(two, {{QStringLiteral("name"), QStringLiteral("Outlet pressure")}});
    EXPECT_EQ(generated.data().toObject().value(QStringLiteral("id")), QStringLiteral("pump2.outlet_pressure"));
    EXPECT_EQ(api("PATCH", "/projects/p1/devices/" + two + "/tags/pump2.outlet_pressure",
                  {{QStringLiteral("dataType"), QStringLiteral("bool")}})
                  .data().toObject().value(QStringLiteral("dataType")),
              QStringLiteral("bool"));
    // A tag is reached only through its own device.
    EXPECT_EQ(api("DELETE", "/projects/p1/devices/" + one + "/tags/pump2.outlet_pressure").status, 404);
    // The same tag is deleted through its own device right after the 404, which shows that the tag
    // existed and only the device in the path was wrong.
    EXPECT_EQ(api("DELETE", "/projects/p1/devices/" + two + "/tags/pump2.outlet_pressure").status, 200);
}

} // namespace
} // namespace velmora::server::testing
