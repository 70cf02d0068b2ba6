/*
 * Tests projects as a whole: deletion with its confirmations, the choice of a default project,
 * export and import with devices, refusal of bad archives, the overview counts and the limits on
 * descriptive members. Every test starts with two enabled projects, p1 and p2, without pages or
 * devices, on a server whose limit for archive entries is set low. JSON requests go through api()
 * and archives through upload(); both add the common path prefix and the administrator token.
 * After a refusal the tests read the data again, to see that nothing was changed on the way.
 */
#include "server_fixture.h"

#include "scada-server/core/archive/zip_archive.h"

namespace velmora::server::testing {
namespace {

// 64 * 1024 gives 65536 bytes, small enough that the test for oversized entries can go over the
// limit with a tiny archive.
constexpr qint64 MAX_ENTRY_BYTES = 64 * 1024;

class ProjectTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // Has to be set before startServer, so that the server comes up with the low limit.
        m_options.limits.archive.maxEntryBytes = MAX_ENTRY_BYTES;
        startServer(false);
        m_token = adminToken();
        // Two projects are needed because several tests set one against the other, for example as
        // the next default. They are called Plant p1 and Plant p2, and the import test relies on
        // that name.
        for (const char *id : {"p1", "p2"})
            EXPECT_EQ(api("POST", "/projects", {{QStringLiteral("projectId"), QLatin1String(id)},
                                                {QStringLiteral("projectName"), QStringLiteral("Plant %1").arg(QLatin1String(id))},
                                                {QStringLiteral("enabled"), true}})
                          .status,
                      200);
    }
    // An empty object means that no body is sent, not a body of {}. The path starts after /api/v1
    // and may end in a query.
    HttpResult api(const QByteArray &method, const QByteArray &path, const QJsonObject &body = {})
    {
        return call(method, "/api/v1" + path, m_token, body.isEmpty() ? QByteArray() : json(body));
    }
    // Wraps the archive as the form field file, the name that the error reports point to. Options
    // such as overwrite or projectId belong in the path's query.
    HttpResult upload(const QByteArray &path, const QByteArray &archive)
    {
        Multipart form;
        form.file("file", "export.zip", archive);
        return send(port(), {"POST", "/api/v1" + path, form.finish(), m_token, form.contentType()});
    }
    // The code doubles as the device name. ASSERT_EQ needs a function that returns void, and when
    // it fails it leaves this helper but not the calling test.
    void addDevice(const char *project, const char *code)
    {
        ASSERT_EQ(api("POST", QByteArray("/projects/") + project + "/devices",
                      {{QStringLiteral("deviceCode"), QLatin1String(code)},
                       {QStringLiteral("deviceName"), QLatin1String(code)},
                       {QStringLiteral("driver"), QStringLiteral("virtual")}})
                      .status,
                  200);
    }
    QString m_token;
};

TEST_F(ProjectTest, DeletingAProjectWithDevicesNeedsConfirmation)
{
    addDevice("p1", "pump1");
    addDevice("p1", "valve1");
    const HttpResult refused = api("DELETE", "/projects/p1");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.code(), QStringLiteral("CONFIRMATION_REQUIRED"));
    QStringList named;
    // The refusal lists the devices that would be lost. They are compared as a list, so their
    // order counts too: pump1 was added first.
    for (const QJsonValue &d : refused.json().value(QStringLiteral("details")).toArray())
        named.append(d.toObject().value(QStringLiteral("deviceCode")).toString());
    EXPECT_EQ(named, (QStringList{QStringLiteral("pump1"), QStringLiteral("valve1")}));
    // Asking for confirmation must not have deleted anything yet.
    EXPECT_EQ(api("GET", "/projects/p1").status, 200);

    const HttpResult removed = api("DELETE", "/projects/p1?confirm=true");
    ASSERT_EQ(removed.status, 200) << removed.body.toStdString();
    EXPECT_EQ(removed.data().toObject().value(QStringLiteral("removedDevices")).toArray().size(), 2);
    EXPECT_EQ(api("GET", "/projects/p1").status, 404);
    // A project without devices goes without asking.
    EXPECT_EQ(api("DELETE", "/projects/p2").status, 200);
}

TEST_F(ProjectTest, TheDefaultProjectGoesOnlyWithAChoiceOfWhatFollows)
{
    // Makes p1 the default, which is what stands in the way of deleting it; neither project has
    // devices in this test.
    ASSERT_EQ(api("PUT", "/projects/default-config", {{QStringLiteral("projectId"), QStringLiteral("p1")}}).status, 200);
    struct Case
    {
        QByteArray query;
        int status;
    };
    // Without a choice the request is a conflict, 409. Naming the project that is being deleted,
    // or one that does not exist, is a bad choice and gives 400.
    const Case refused[] = {{"", 409}, {"?newDefaultProjectId=p1", 400}, {"?newDefaultProjectId=ghost", 400}};
    for (const Case &c : refused) {
        EXPECT_EQ(api("DELETE", "/projects/p1" + c.query).status, c.status) << c.query.toStdString();
        // Checked after each refusal, so that a half-done change of the default would be noticed
        // at once.
        EXPECT_EQ(api("GET", "/projects/default-config").data().toObject().value(QStringLiteral("projectId")),
                  QStringLiteral("p1"));
    }
    const HttpResult moved = api("DELETE", "/projects/p1?newDefaultProjectId=p2");
    ASSERT_EQ(moved.status, 200) << moved.body.toStdString();
    EXPECT_EQ(api("GET", "/projects/default-config").data().toObject().value(QStringLiteral("projectId")),
              QStringLiteral("p2"));
    // The last project can go too, when the caller says so.
    EXPECT_EQ(api("DELETE", "/projects/p2").status, 409);
    EXPECT_EQ(api("DELETE", "/projects/p2?clearDefault=true").status, 200);
    // The key has to be present with a null value: for a missing key value() returns an undefined
    // QJsonValue, and isNull() is false for that.
    EXPECT_TRUE(api("GET", "/projects/default-config").data().toObject().value(QStringLiteral("projectId")).isNull());
}

TEST_F(ProjectTest, ExportThenImportUnderAnotherCodeGivesTheSamePages)
{
    const QJsonArray pages{QJsonObject{{QStringLiteral("id"), QStringLiteral("page-1")},
                                       {QStringLiteral("name"), QStringLiteral("Main")},
                                       {QStringLiteral("graphics"),
                                        QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("g1")},
                                                               {QStringLiteral("type"), QStringLiteral("label")}}}}}};
    ASSERT_EQ(api("POST", "/projects/p1/pages/save?group=Area", {{QStringLiteral("pages"), pages}}).status, 200);
    // The group comes first, because the device below refers to it by the id in this answer.
    const HttpResult group = api("POST", "/projects/p1/devices/groups", {{QStringLiteral("name"), QStringLiteral("Hall")}});
    // The device carries a password in its connection, and the test follows that text through the
    // archive and the import.
    const HttpResult plc = api("POST", "/projects/p1/devices",
                               {{QStringLiteral("deviceCode"), QStringLiteral("plc1")},
                                {QStringLiteral("deviceName"), QStringLiteral("PLC")},
                                {QStringLiteral("driver"), QStringLiteral("opc_ua")},
                                {QStringLiteral("groupId"), group.data().toObject().value(QStringLiteral("id"))},
                                {QStringLiteral("connection"),
                                 QJsonObject{{QStringLiteral("endpointUrl"), QStringLiteral("opc.tcp://plc:4840")},
                                             {QStringLiteral("password"), QStringLiteral("s3cret-pw")}}}});
    ASSERT_EQ(plc.status, 200) << plc.body.toStdString();
    const QByteArray plcId = QByteArray::number(plc.data().toObject().value(QStringLiteral("id")).toInteger());
    ASSERT_EQ(api("POST", "/projects/p1/devices/" + plcId + "/tags",
                  {{QStringLiteral("id"), QStringLiteral("plc1.speed")}, {QStringLiteral("name"), QStringLiteral("Speed")}})
                  .status,
              200);
    const HttpResult exported = api("POST", "/projects/p1/export");
    ASSERT_EQ(exported.status, 200);
    // The archive is unpacked before the search. In the raw bytes the password could go unnoticed,
    // since compressed data does not show its text.
    const Result<QList<ZipEntry>> entries = readZip(exported.body);
    ASSERT_TRUE(entries.ok());
    for (const ZipEntry &entry : entries.value())
        EXPECT_FALSE(entry.data.contains("s3cret-pw")) << entry.path.toStdString();

    // Imports next to the original: p1 still exists, and the projectId in the query replaces the
    // one from the archive.
    const HttpResult imported = upload("/projects/import?overwrite=false&projectId=copy1", exported.body);
    ASSERT_EQ(imported.status, 200) << imported.body.toStdString();
    EXPECT_EQ(imported.data().toObject().value(QStringLiteral("projectId")), QStringLiteral("copy1"));
    EXPECT_EQ(imported.data().toObject().value(QStringLiteral("imported")).toInt(), 1);
    EXPECT_EQ(api("GET", "/projects/copy1/pages/Main?group=Area").data(), api("GET", "/projects/p1/pages/Main?group=Area").data());
    // The code changes but the name does not, so the copy is also called Plant p1.
    EXPECT_EQ(api("GET", "/projects/copy1").data().toObject().value(QStringLiteral("projectName")), QStringLiteral("Plant p1"));
    // The devices come along: their group, their tags (the ids p1 holds are given anew, and said so), no secret.
    const QJsonObject report = imported.data().toObject().value(QStringLiteral("devices")).toObject();
    EXPECT_EQ(report.value(QStringLiteral("imported")).toInt(), 1);
    // The tag id plc1.speed is still in use by p1, so the copy cannot have it as well; the report
    // gives the old id under from.
    EXPECT_EQ(report.value(QStringLiteral("renamedTags")).toArray().first().toObject().value(QStringLiteral("from")),
              QStringLiteral("plc1.speed"));
    EXPECT_EQ(report.value(QStringLiteral("warnings")).toArray().size(), 1);
    const QJsonObject copied = api("GET", "/projects/copy1/devices").data().toArray().first().toObject();
    EXPECT_EQ(copied.value(QStringLiteral("deviceCode")), QStringLiteral("plc1"));
    EXPECT_FALSE(copied.value(QStringLiteral("groupId")).isNull());
    EXPECT_FALSE(copied.value(QStringLiteral("connection")).toObject().contains(QStringLiteral("password")));
    // The tag was given a new id, not dropped.
    EXPECT_EQ(copied.value(QStringLiteral("tagCount")).toInt(), 1);
    // The same upload again now meets an existing copy1 and, with overwrite=false, is refused. The
    // last request decodes to the id ../x, which is not accepted as a code.
    EXPECT_EQ(upload("/projects/import?overwrite=false&projectId=copy1", exported.body).status, 409);
    EXPECT_EQ(upload("/projects/import?projectId=..%2Fx", exported.body).status, 400);
}

TEST_F(ProjectTest, UnsafeArchivesAreRefusedWholeWithAReport)
{
    // Both archives share this manifest, which names a project evil. The end of the test looks for
    // that project to see whether any part of an archive got through.
    const QByteArray manifest = R"({"format":"velmora-pages","version":1,"project":{"projectId":"evil","name":"E"},"pages":[]})";
    ZipWriter traversal;
    traversal.add(QStringLiteral("manifest.json"), manifest);
    traversal.add(QStringLiteral("../../escape.json"), "{}");
    ZipWriter oversized;
    oversized.add(QStringLiteral("manifest.json"), manifest);
    // 65536 + 1 = 65537 bytes, one more than an entry may have.
    QByteArray noise(MAX_ENTRY_BYTES + 1, '\0');
    // A fixed start value gives the same bytes in each run. The unsigned product wraps at 32 bits,
    // which is well defined, and the top 8 bits become the byte: 12345 leads to 3554416254, and
    // shifted right by 24 that is 211.
    quint32 x = 12345;
    for (char &c : noise) // noise does not compress, so the size check is what refuses it
        c = char((x = x * 1103515245u + 12345u) >> 24);
    oversized.add(QStringLiteral("pages/0/big.bin"), noise);
    struct Case
    {
        const char *what;
        QByteArray archive;
        const char *named;
    };
    const Case cases[] = {{"entry outside the root", traversal.finish(), "../../escape.json"},
                          {"oversized entry", oversized.finish(), "pages/0/big.bin"}};
    for (const Case &c : cases) {
        // Project import and page import are separate routes, so each archive is sent to both and
        // has to get the same kind of report from them.
        for (const QByteArray &path : {QByteArray("/projects/import?overwrite=true"), QByteArray("/projects/p1/pages/import?overwrite=true")}) {
            const HttpResult r = upload(path, c.archive);
            EXPECT_EQ(r.status, 400) << c.what << ' ' << path.toStdString();
            EXPECT_EQ(r.code(), QStringLiteral("IMPORT_ERROR"));
            // The report must name the offending entry, so that the user can find it in the
            // archive.
            const QJsonObject detail = r.json().value(QStringLiteral("details")).toArray().first().toObject();
            EXPECT_EQ(detail.value(QStringLiteral("field")), QStringLiteral("file"));
            EXPECT_TRUE(detail.value(QStringLiteral("message")).toString().contains(QLatin1String(c.named)))
                << c.what << ' ' << r.body.toStdString();
        }
    }
    EXPECT_EQ(api("GET", "/projects/evil").status, 404);
    // p1 had no pages to begin with, so any count above 0 would have come from a refused archive.
    EXPECT_EQ(api("GET", "/projects/p1/pages/outline").data().toObject().value(QStringLiteral("totalPageCount")).toInt(), 0);
}

TEST_F(ProjectTest, TheOverviewCountsDevicesAndTagsOfTheStore)
{
    // The same device code is used in both projects, which is allowed, as a code needs to be
    // unique within its project at most.
    addDevice("p1", "pump1");
    addDevice("p2", "pump1");
    ASSERT_EQ(api("POST", "/projects/p1/devices/1/tags", {{QStringLiteral("name"), QStringLiteral("Flow")}}).status, 200);
    // Disabling p2 takes its device offline. The store then has 2 devices, of which 1 is online
    // and 1 offline, and the single tag on pump1 of p1.
    ASSERT_EQ(api("PATCH", "/projects/p2", {{QStringLiteral("enabled"), false}}).status, 200);
    const QJsonObject devices = api("GET", "/projects/overview").data().toObject().value(QStringLiteral("deviceStats")).toObject();
    EXPECT_EQ(devices.value(QStringLiteral("total")).toInt(), 2);
    EXPECT_EQ(devices.value(QStringLiteral("online")).toInt(), 1);
    EXPECT_EQ(devices.value(QStringLiteral("offline")).toInt(), 1);
    EXPECT_EQ(devices.value(QStringLiteral("totalTags")).toInt(), 1);
    // The device list has to agree with the overview: the status of the device itself changes, not
    // just the count.
    EXPECT_EQ(api("GET", "/projects/p2/devices").data().toArray().first().toObject().value(QStringLiteral("status")),
              QStringLiteral("offline"));
}

TEST_F(ProjectTest, DescriptiveMembersStayWithinTheirLimits)
{
    struct Case
    {
        const char *key;
        // A QJsonValue and not a string, because one case sends a number where text is expected.
        QJsonValue value;
        bool accepted;
    };
    // Coordinates are text with a decimal point: 116.404 passes, while 116,4 and the bare number
    // 116.4 do not. A latitude of 91 lies beyond the pole at 90. For plain text the length
    // decides: 200 characters are fine for an address, 65 are too many for a version or an owner.
    const Case cases[] = {
        {"longitude", QStringLiteral("116.404"), true},   {"latitude", QStringLiteral("-39.9"), true},
        {"longitude", QStringLiteral("116,4"), false},    {"latitude", QStringLiteral("91"), false},
        {"longitude", 116.4, false},                      {"version", QString(65, QLatin1Char('9')), false},
        {"address", QString(200, QLatin1Char('a')), true}, {"owner", QString(65, QLatin1Char('o')), false},
    };
    for (const Case &c : cases) {
        // One member per request, so that a 400 can be put down to that member, and the report has
        // to name it.
        const HttpResult r = api("PATCH", "/projects/p1", {{QLatin1String(c.key), c.value}});
        EXPECT_EQ(r.status, c.accepted ? 200 : 400) << c.key << ' ' << r.body.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(r.json().value(QStringLiteral("details")).toArray().first().toObject().value(QStringLiteral("field")),
                      QLatin1String(c.key));
        }
    }
    // Creating a project applies the check on coordinates too, not just changing one.
    EXPECT_EQ(api("POST", "/projects", {{QStringLiteral("projectName"), QStringLiteral("X")},
                                        {QStringLiteral("latitude"), QStringLiteral("north")}})
                  .status,
              400);
}

} // namespace
} // namespace velmora::server::testing
