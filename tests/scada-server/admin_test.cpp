/*
 * Exercises the server's administration API over HTTP and judges it by the status codes and JSON
 * that come back: users, roles, menus, projects and the demo data. Each fixture test starts with
 * its own running server and an administrator token, and its later requests read back what its
 * earlier ones stored, so the order of calls inside a test matters. The migration test at the end
 * needs no server: it prepares a database file at schema step 1 by hand, then opens it through
 * Database and checks that the upgrade kept the row.
 */
#include "server_fixture.h"

#include "scada-server/core/store/schema.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace velmora::server::testing {
namespace {

class AdminTest : public ServerFixture
{
protected:
    // The base fixture is prepared first, then the server is started, and the token is taken last,
    // so each test body begins with a live server and m_token filled.
    void SetUp() override
    {
        ServerFixture::SetUp();
        startServer();
        m_token = adminToken();
    }
    // Belongs to the server started in SetUp; the test that restarts the server takes a fresh
    // token from adminToken() instead of reusing this one.
    QString m_token;
};

TEST_F(AdminTest, UsersAreCreatedEditedGivenPositionsAndDisabled)
{
    // The position has to exist before the user can be given it, so it is created first and its id
    // is kept for the PATCH further down.
    const HttpResult position = call("POST", "/api/v1/positions", m_token, R"({"name":"Shift lead","sortOrder":2})");
    ASSERT_EQ(position.status, 200);
    const qint64 positionId = position.data().toObject().value(QStringLiteral("id")).toInteger();

    // The role is sent as the number 2 but comes back by its code, "user", which is what the check
    // below compares.
    const HttpResult created = call("POST", "/api/v1/users", m_token,
                                    R"({"username":"olga","password":"password-1","email":"o@x.io","roleId":2})");
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const QJsonObject user = created.data().toObject();
    EXPECT_EQ(user.value(QStringLiteral("role")).toString(), QStringLiteral("user"));
    // The id is needed as decimal text because the calls below paste it into the URL path.
    const QByteArray id = QByteArray::number(user.value(QStringLiteral("id")).toInteger());

    EXPECT_EQ(call("PATCH", "/api/v1/users/" + id, m_token, R"({"displayName":"Olga K."})")
                  .data()
                  .toObject()
                  .value(QStringLiteral("displayName"))
                  .toString(),
              QStringLiteral("Olga K."));
    EXPECT_EQ(call("PATCH", "/api/v1/users/" + id + "/position", m_token,
                   json({{QStringLiteral("positionId"), positionId}}))
                  .data()
                  .toObject()
                  .value(QStringLiteral("positionId"))
                  .toInteger(),
              positionId);
    // The user in the path exists and only the position in the body is unknown, so the answer is
    // 400 for a bad value and not 404.
    EXPECT_EQ(call("PATCH", "/api/v1/users/" + id + "/position", m_token, R"({"positionId":999})").status, 400);
    // OLGA differs from olga only in case and still collides, so user names are unique regardless
    // of case.
    EXPECT_EQ(call("POST", "/api/v1/users", m_token, R"({"username":"OLGA","password":"password-1"})").status, 409);

    // After the DELETE the login sends the same password the account was created with, so the 403
    // stems from the account's state and not from wrong credentials.
    ASSERT_EQ(call("DELETE", "/api/v1/users/" + id, m_token).status, 200);
    const HttpResult login = call("POST", "/api/v1/auth/login", {}, R"({"username":"olga","password":"password-1"})");
    EXPECT_EQ(login.status, 403);
}

TEST_F(AdminTest, RolesKeepTheirCodeAndShippedRolesStay)
{
    // menuIds is set here so that the PUT below, which leaves it out, can show that an omitted
    // field is kept.
    const HttpResult created = call(
        "POST", "/api/v1/roles", m_token,
        R"({"name":"Operators","code":"operators","permissions":["project:view","alarm:ack"],"menuIds":["alarms"]})");
    ASSERT_EQ(created.status, 200);
    const QByteArray id = QByteArray::number(created.data().toObject().value(QStringLiteral("id")).toInteger());
    // The body touches three fields in three ways: code is sent but ignored and stays "operators",
    // permissions is replaced as a whole, and menuIds is absent and therefore keeps its old value.
    const QJsonObject updated = call("PUT", "/api/v1/roles/" + id, m_token,
                                     R"({"name":"Ops","code":"changed","permissions":["alarm:view"]})")
                                    .data()
                                    .toObject();
    EXPECT_EQ(updated.value(QStringLiteral("code")).toString(), QStringLiteral("operators"));
    EXPECT_EQ(updated.value(QStringLiteral("permissions")).toArray(), QJsonArray{QStringLiteral("alarm:view")});
    EXPECT_EQ(updated.value(QStringLiteral("menuIds")).toArray(), QJsonArray{QStringLiteral("alarms")});

    // The administrator role always keeps everything; shipped roles are not deleted.
    call("PUT", "/api/v1/roles/1", m_token, R"({"permissions":["project:view"]})");
    // What counts is the stored role, so it is read back with a new GET: the PUT asked for
    // project:view alone, yet the wildcard is still the single permission.
    EXPECT_EQ(call("GET", "/api/v1/roles/1", m_token).data().toObject().value(QStringLiteral("permissions")).toArray(),
              QJsonArray{QStringLiteral("*:*")});
    EXPECT_EQ(call("DELETE", "/api/v1/roles/3", m_token).status, 409);

    // The second entry has no projectId. It is dropped without failing the request, so the PUT
    // answers 200 and the list read back holds 1 entry out of the 2 sent.
    ASSERT_EQ(call("PUT", "/api/v1/roles/" + id + "/project-auths", m_token,
                   R"([{"projectId":"demo","permission":"write"},{"bad":1}])")
                  .status,
              200);
    EXPECT_EQ(call("GET", "/api/v1/roles/" + id + "/project-auths", m_token).data().toArray().size(), 1);
    ASSERT_EQ(call("DELETE", "/api/v1/roles/" + id, m_token).status, 200);
    // The lower bound leaves room for further log entries: the test above creates, updates, grants
    // on and deletes roles, and it does not depend on exactly how many of those calls are logged.
    EXPECT_GE(call("GET", "/api/v1/roles/audit-logs", m_token).data().toArray().size(), 3);
}

TEST_F(AdminTest, DeviceGrantsAreKeptPerProjectAndUnknownRolesAreNotFound)
{
    // The first entry names no permission and is stored with the default, "read"; the second has
    // no deviceId and is dropped. One grant therefore remains for north.
    ASSERT_EQ(call("PUT", "/api/v1/roles/2/device-auths?projectId=north", m_token,
                   R"([{"deviceId":"pump-1"},{"bad":1}])")
                  .status,
              200);
    // The grants may also come wrapped in an "auths" object, and a device id may be a number.
    // Writing south after north also sets up the check that one project's list does not overwrite
    // the other's.
    ASSERT_EQ(call("PUT", "/api/v1/roles/2/device-auths?projectId=south", m_token,
                   R"({"auths":[{"deviceId":7,"permission":"write"}]})")
                  .status,
              200);
    // North is read only after south was written; if grants were kept per role alone, pump-1 would
    // be gone by now.
    const QJsonArray north = call("GET", "/api/v1/roles/2/device-auths?projectId=north", m_token).data().toArray();
    ASSERT_EQ(north.size(), 1);
    EXPECT_EQ(north.first().toObject().value(QStringLiteral("permission")).toString(), QStringLiteral("read"));
    const QJsonArray south = call("GET", "/api/v1/roles/2/device-auths?projectId=south", m_token).data().toArray();
    ASSERT_EQ(south.size(), 1);
    // toInt() gives 0 for a JSON string, so 7 here also proves that the id came back as a number
    // and not as text.
    EXPECT_EQ(south.first().toObject().value(QStringLiteral("deviceId")).toInt(), 7);

    // Role 2 exists and an empty list is sent, so the missing projectId is what makes this a 400.
    // The next three calls are complete but name role 999, which gives 404 for reading and writing
    // alike.
    EXPECT_EQ(call("PUT", "/api/v1/roles/2/device-auths", m_token, "[]").status, 400);
    EXPECT_EQ(call("PUT", "/api/v1/roles/999/device-auths?projectId=north", m_token, "[]").status, 404);
    EXPECT_EQ(call("GET", "/api/v1/roles/999/device-auths?projectId=north", m_token).status, 404);
    EXPECT_EQ(call("GET", "/api/v1/roles/999/project-auths", m_token).status, 404);
}

TEST_F(AdminTest, MenuLabelsAreKeptPerLocaleAndButtonsAreReplacedAllOrNothing)
{
    ASSERT_EQ(call("PUT", "/api/v1/system/menu/i18n/items", m_token,
                   R"({"locale":"en-US","menuId":"home","items":{"title":"Home"}})")
                  .status,
              200);
    // With a menuId in the query the answer is that menu's own items, so "title" sits directly
    // under data and not under a "home" key.
    EXPECT_EQ(call("GET", "/api/v1/system/menu/i18n?locale=en-US&menuId=home", m_token)
                  .data()
                  .toObject()
                  .value(QStringLiteral("title"))
                  .toString(),
              QStringLiteral("Home"));
    // Nothing was stored for zh-CN, and the answer is an empty object: labels do not fall back to
    // the en-US ones saved above.
    EXPECT_TRUE(call("GET", "/api/v1/system/menu/i18n?locale=zh-CN", m_token).data().toObject().isEmpty());
    EXPECT_EQ(call("PUT", "/api/v1/system/menu/i18n/items", m_token, R"({"locale":"fr-FR","menuId":"home"})").status,
              400);

    // Two valid buttons are the starting list against which the refused replacement below is
    // measured.
    ASSERT_EQ(
        call("PUT", "/api/v1/system/menu/buttons", m_token,
             R"({"buttons":[{"menuId":"home","permissionCode":"home:a"},{"menuId":"home","permissionCode":"home:b"}]})")
            .status,
        200);
    // home:c is valid, but the entry after it has no permissionCode. One bad entry has to refuse
    // the whole list, whatever stands before it.
    EXPECT_EQ(call("PUT", "/api/v1/system/menu/buttons", m_token,
                   R"({"buttons":[{"menuId":"home","permissionCode":"home:c"},{"menuId":"home"}]})")
                  .status,
              400);
    // Two entries ending in home:b show both halves of the rule: the old list was not cleared, and
    // home:c was not added before the bad entry was found.
    const QJsonArray kept = call("GET", "/api/v1/system/menu/home/buttons", m_token).data().toArray();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.last().toObject().value(QStringLiteral("permissionCode")).toString(), QStringLiteral("home:b"));
}

TEST_F(AdminTest, ProjectsKeepExtraFieldsAndTheDefaultFollowsDeletion)
{
    // location is nested data that the PATCH below does not mention, so it can show that unsent
    // fields survive with their inner structure.
    ASSERT_EQ(call("POST", "/api/v1/projects", m_token,
                   R"({"projectId":"north","name":"North","location":{"lat":1.5}})")
                  .status,
              200);
    // The path decides which project is changed. A different projectId in the body neither renames
    // the project nor causes an error.
    const QJsonObject patched = call("PATCH", "/api/v1/projects/north", m_token,
                                     R"({"description":"Plant","projectId":"ignored"})")
                                    .data()
                                    .toObject();
    EXPECT_EQ(patched.value(QStringLiteral("projectId")).toString(), QStringLiteral("north"));
    // 1.5 has an exact binary form, so comparing the doubles for equality is sound here.
    EXPECT_EQ(patched.value(QStringLiteral("location")).toObject().value(QStringLiteral("lat")).toDouble(), 1.5);
    EXPECT_EQ(patched.value(QStringLiteral("description")).toString(), QStringLiteral("Plant"));

    ASSERT_EQ(call("PUT", "/api/v1/projects/default-config", m_token, R"({"projectId":"north"})").status, 200);
    EXPECT_EQ(call("GET", "/api/v1/projects/default-config", m_token)
                  .data()
                  .toObject()
                  .value(QStringLiteral("projectId"))
                  .toString(),
              QStringLiteral("north"));
    // The default can only point to a project that exists. The failed call must not matter for the
    // next step, where north still counts as the default.
    EXPECT_EQ(call("PUT", "/api/v1/projects/default-config", m_token, R"({"projectId":"nowhere"})").status, 404);
    // The default project goes only when the caller says what follows it.
    EXPECT_EQ(call("DELETE", "/api/v1/projects/north", m_token).status, 409);
    ASSERT_EQ(call("DELETE", "/api/v1/projects/north?clearDefault=true", m_token).status, 200);
    // isNull() is true for a JSON null but false for a missing key, so the answer must still
    // contain projectId, now with the value null.
    EXPECT_TRUE(call("GET", "/api/v1/projects/default-config", m_token)
                    .data()
                    .toObject()
                    .value(QStringLiteral("projectId"))
                    .isNull());

    // North has been deleted by this point, so the totals cover the seeded data alone.
    const QJsonObject overview = call("GET", "/api/v1/projects/overview", m_token).data().toObject();
    EXPECT_EQ(overview.value(QStringLiteral("projectCount")).toInt(), 1); // the demo project
    EXPECT_EQ(overview.value(QStringLiteral("totalPageCount")).toInt(), 6);
}

TEST_F(AdminTest, AProjectConfigUpdateMergesIntoTheStoredConfig)
{
    // The two adjacent raw strings are joined into one JSON body by the compiler; the split is
    // just for line length.
    ASSERT_EQ(call("POST", "/api/v1/projects", m_token,
                   R"({"projectId":"north","name":"North","config":{"theme":"dark",)"
                   R"("carousel":{"enabled":false,"interval":10,"pages":["a","b"]}}})")
                  .status,
              200);
    // Traced through the merge: enabled turns from false to true, pages goes from a, b to just c,
    // and transition is null for a member that was never there, which is accepted and adds
    // nothing. theme and interval are not sent and must survive.
    const HttpResult patched = call("PATCH", "/api/v1/projects/north", m_token,
                                    R"({"config":{"carousel":{"enabled":true,"pages":["c"],"transition":null}}})");
    ASSERT_EQ(patched.status, 200) << patched.body.toStdString();
    // The config is taken from a new GET instead of the PATCH answer, so the checks see what was
    // really stored.
    const QJsonObject config =
        call("GET", "/api/v1/projects/north", m_token).data().toObject().value(QStringLiteral("config")).toObject();
    EXPECT_EQ(config.value(QStringLiteral("theme")).toString(), QStringLiteral("dark")) << "other keys stay";
    const QJsonObject carousel = config.value(QStringLiteral("carousel")).toObject();
    EXPECT_TRUE(carousel.value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(carousel.value(QStringLiteral("interval")).toInt(), 10) << "members not sent stay";
    EXPECT_EQ(carousel.value(QStringLiteral("pages")).toArray(), QJsonArray{QStringLiteral("c")}) << "lists replace";

    // null removes a member; other top-level members still replace as a whole.
    ASSERT_EQ(
        call("PATCH", "/api/v1/projects/north", m_token, R"({"config":{"theme":null},"location":{"x":1}})").status,
        200);
    const QJsonObject after = call("GET", "/api/v1/projects/north", m_token).data().toObject();
    EXPECT_FALSE(after.value(QStringLiteral("config")).toObject().contains(QStringLiteral("theme")));
    EXPECT_TRUE(after.value(QStringLiteral("config")).toObject().contains(QStringLiteral("carousel")));
    // The extra parentheses keep the comma inside the braces from being read as a separator
    // between macro arguments.
    EXPECT_EQ(after.value(QStringLiteral("location")).toObject(), (QJsonObject{{QStringLiteral("x"), 1}}));
}

TEST_F(AdminTest, DemoDataHoldsPagesInFoldersWithBuiltInGraphics)
{
    const QJsonObject outline = call("GET", "/api/v1/projects/demo/pages/outline", m_token).data().toObject();
    // Three of the six demo pages lie at the root, which leaves the other three to the two groups
    // checked next.
    EXPECT_EQ(outline.value(QStringLiteral("rootPages")).toArray().size(), 3); // Overview, Shift log, Gallery
    EXPECT_EQ(outline.value(QStringLiteral("groups")).toArray().size(), 2);
    const QJsonArray graphics = call("GET", "/api/v1/projects/demo/pages/Overview", m_token)
                                    .data()
                                    .toObject()
                                    .value(QStringLiteral("data"))
                                    .toObject()
                                    .value(QStringLiteral("graphics"))
                                    .toArray();
    // The types are collected first and then searched, so neither the order of the graphics nor
    // repeated types affect the result.
    QStringList types;
    for (const QJsonValue &g : graphics)
        types.append(g.toObject().value(QStringLiteral("type")).toString());
    for (const char *type : {"button", "label", "shape", "image", "naive-button"})
        EXPECT_TRUE(types.contains(QString::fromLatin1(type))) << type;
    // Enough pages for a carousel, and an Overview that runs: its bindings and timer are stored with it.
    EXPECT_EQ(call("GET", "/api/v1/projects/overview", m_token)
                  .data()
                  .toObject()
                  .value(QStringLiteral("totalPageCount"))
                  .toInt(),
              6);
    const QJsonObject overview = call("GET", "/api/v1/projects/demo/pages/Overview", m_token)
                                     .data()
                                     .toObject()
                                     .value(QStringLiteral("data"))
                                     .toObject();
    EXPECT_EQ(overview.value(QStringLiteral("dataSource"))
                  .toObject()
                  .value(QStringLiteral("graphicBindings"))
                  .toArray()
                  .size(),
              6);
    EXPECT_EQ(overview.value(QStringLiteral("timers")).toArray().size(), 1);
    // Loaded once: a restart with --demo again does not duplicate or reset anything.
    call("DELETE", "/api/v1/projects/demo/pages/Overview", m_token);
    // Overview was deleted just before the restart. Had the demo data been loaded again the page
    // would be back with 200, so the 404 shows that the deletion lasted.
    restartServer();
    EXPECT_EQ(call("GET", "/api/v1/projects/demo/pages/Overview", adminToken()).status, 404);
}

TEST_F(AdminTest, HeadAnswersHeadersOnlyAndMultipartErrorsAreClear)
{
    // The request is written out by hand so that the test sees the raw reply to HEAD, and
    // Connection: close lets the server end the reply by closing the connection.
    const HttpResult head = sendRaw(port(), "HEAD /plugins/registry.json HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    // A HEAD reply announces the length a GET would have, so the header must not say 0 even though
    // no body follows.
    EXPECT_NE(head.header("content-length"), QByteArray("0"));

    struct Case
    {
        QByteArray contentType;
        QByteArray body;
    };
    // The ways an upload can be malformed, in order: no boundary parameter in the header, a
    // boundary that does not occur in the body, a part with complete headers but no closing
    // boundary, and a content type that is not multipart at all.
    const Case cases[] = {
        {"multipart/form-data", "--x\r\n"},
        {"multipart/form-data; boundary=x", "no boundary here"},
        {"multipart/form-data; boundary=x", "--x\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nunterminated"},
        {"application/json", "{}"},
    };
    for (const Case &c : cases) {
        // Two cases share a content type, so the trace prints the body as well to tell which one
        // failed.
        SCOPED_TRACE(::testing::Message() << c.contentType.constData() << ": " << c.body.constData());
        const HttpResult r = send(port(),
                                  {"POST", "/api/v1/projects/demo/pages/import", c.body, m_token, c.contentType});
        EXPECT_EQ(r.status, 400) << c.body.toStdString();
        EXPECT_FALSE(r.json().value(QStringLiteral("message")).toString().isEmpty());
    }
}

} // namespace
} // namespace velmora::server::testing

namespace velmora::server::testing {
namespace {

TEST(SchemaMigrationTest, AnOlderDatabaseIsUpgradedAndKeepsItsRows)
{
    // Declared before the database, so it is destroyed after it: the file is closed before the
    // directory is removed.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/velmora.db");
    {
        // A file as the first release left it: schema step 1 and one user.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(path);
        ASSERT_TRUE(old.open());
        QSqlQuery q(old);
        // Only the first step is applied, so everything the later steps add is still absent when
        // the file is opened below.
        for (const QString &statement : schemaMigrations().first())
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO users(username, password_hash) VALUES('kept', 'x')")));
        // SQLite keeps this number in the file and starts it at 0. Setting it to 1 records that
        // one step has been applied, so the upgrade has to begin with the second.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = 1")));
        old.close();
    }
    // Qt wants no live QSqlDatabase or QSqlQuery on a connection when it is removed. The block
    // above ends first so that both are destroyed by then.
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    Result<std::unique_ptr<Database>> db = Database::open(path);
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    // The version equals the number of steps applied, so a complete upgrade ends at the length of
    // the list.
    EXPECT_EQ(db.value()->schemaVersion(), schemaMigrations().size());
    auto users = db.value()->exec(QStringLiteral("SELECT username FROM users"));
    ASSERT_TRUE(users.ok());
    ASSERT_TRUE(users.value().next());
    EXPECT_EQ(users.value().value(0).toString(), QStringLiteral("kept"));
    // The new triggers are live.
    db.value()->exec(QStringLiteral("UPDATE users SET email = 'k@x.io'"));
    auto version = db.value()->exec(QStringLiteral("SELECT version FROM access_version"));
    ASSERT_TRUE(version.ok() && version.value().next());
    // One UPDATE on the single kept row gives exactly 1: the trigger fired once, and the upgrade
    // itself left no extra count behind.
    EXPECT_EQ(version.value().value(0).toInt(), 1);
}

} // namespace
} // namespace velmora::server::testing
