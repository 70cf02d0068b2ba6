/*
 * Tests the demo values and the read-only SQL connections that the data source routes offer over
 * HTTP. The fixture starts a server, seeds a demo database and adds the routes itself, with a
 * clock the tests can move. Most checks then go through query(), which posts SQL to one
 * connection, and look at the rows or at the refusal.
 */
#include "scada-server/datasources/data_source_routes.h"
#include "scada-server/datasources/db_connection_service.h"

#include "../server_fixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace velmora;
using namespace velmora::server;
using namespace velmora::server::datasources;
using velmora::server::testing::json;

namespace {

class DataSourceRoutesTest : public velmora::server::testing::ServerFixture
{
protected:
    // Seeding comes before the routes are registered, so the "plant" connection is there for the
    // first request. The lambda reads m_now on each call, which lets a test move time on by
    // changing that member.
    void SetUp() override
    {
        ServerFixture::SetUp();
        startServer(true);
        databases = std::make_unique<DbConnectionService>(m_options.dataDir);
        ASSERT_TRUE(databases->seedDemo(QStringLiteral("demo")).ok());
        registerDataSourceRoutes(m_server->router(), *databases, [this] { return m_now; });
        token = adminToken();
    }

    // The connection name goes into the URL path unchanged, so a caller can pass percent-encoded
    // text to test how the server decodes it.
    velmora::server::testing::HttpResult query(const QJsonObject &body, const QByteArray &connection = "plant")
    {
        return call("POST", "/api/v1/projects/demo/db-connections/" + connection + "/query", token, json(body));
    }

    // The registered routes are handed this object by dereferencing the pointer, so it must not be
    // replaced while the server is answering requests.
    std::unique_ptr<DbConnectionService> databases;
    QString token;
};

TEST_F(DataSourceRoutesTest, DemoValuesChangeOverTimeAndNeedASignedInUser)
{
    const auto first = call("GET", "/api/v1/projects/demo/demo/values", token);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    // The server sees the new time at once, so no waiting is needed for the temperature to differ.
    m_now += 15000;
    const auto later = call("GET", "/api/v1/projects/demo/demo/values", token);
    EXPECT_NE(first.data().toObject().value(QLatin1String("temperature")),
              later.data().toObject().value(QLatin1String("temperature")));
    EXPECT_TRUE(later.data().toObject().value(QLatin1String("boiler")).toObject().contains(QLatin1String("pressure")));
    EXPECT_EQ(call("GET", "/api/v1/projects/demo/demo/values").status, 401);
}

TEST_F(DataSourceRoutesTest, QueriesAreParameterisedAndListTablesAndColumns)
{
    const auto result = query({{QStringLiteral("sql"), QStringLiteral("SELECT tag, value FROM readings WHERE tag = ?")},
                               {QStringLiteral("params"), QJsonArray{QStringLiteral("boiler_temp")}}});
    ASSERT_EQ(result.status, 200) << result.body.toStdString();
    const QJsonArray rows = result.data().toObject().value(QLatin1String("rows")).toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(QLatin1String("value")).toDouble(), 71.5);
    // The value is bound as data and compared as one literal tag. Pasted into the SQL text it
    // would make the condition true for each row; here it matches none.
    const auto injected = query({{QStringLiteral("sql"), QStringLiteral("SELECT tag FROM readings WHERE tag = ?")},
                                 {QStringLiteral("params"), QJsonArray{QStringLiteral("x' OR '1'='1")}}});
    EXPECT_TRUE(injected.data().toObject().value(QLatin1String("rows")).toArray().isEmpty());

    const auto tables = call("GET", "/api/v1/projects/demo/db-connections/plant/tables", token);
    EXPECT_EQ(tables.data().toArray(), (QJsonArray{QStringLiteral("readings"), QStringLiteral("tanks")}));
    const auto columns = call("GET", "/api/v1/projects/demo/db-connections/plant/tables/tanks/columns", token);
    EXPECT_EQ(columns.data().toArray().size(), 3);
    EXPECT_EQ(call("GET", "/api/v1/projects/demo/db-connections", token).data().toArray().size(), 1);
}

TEST_F(DataSourceRoutesTest, AnythingButOneReadIsRefusedAndChangesNothing)
{
    for (const char *sql :
         {"DELETE FROM readings", "SELECT 1; DELETE FROM readings", "WITH gone AS (SELECT 1) DELETE FROM readings",
          "ATTACH DATABASE 'x.db' AS x", "PRAGMA query_only = OFF", ""}) {
        SCOPED_TRACE(sql);
        const auto refused = query({{QStringLiteral("sql"), QString::fromLatin1(sql)}});
        EXPECT_EQ(refused.status, 400) << refused.body.toStdString();
    }
    // Runs after the refused statements on the same database: all three seeded readings must still
    // be there.
    const auto count = query({{QStringLiteral("sql"), QStringLiteral("SELECT COUNT(*) AS n FROM readings")}});
    EXPECT_EQ(
        count.data().toObject().value(QLatin1String("rows")).toArray()[0].toObject().value(QLatin1String("n")).toInt(),
        3);
    EXPECT_EQ(query({{QStringLiteral("sql"), QStringLiteral("SELECT 1")}}, "missing").status, 404);
    // %2F decodes to a slash, so this name would lead out of its directory. It is refused as
    // malformed with 400, unlike the well-formed but unknown name above, which gets 404.
    EXPECT_EQ(query({{QStringLiteral("sql"), QStringLiteral("SELECT 1")}}, "..%2Fplant").status, 400);
}

TEST_F(DataSourceRoutesTest, RowsAreCapped)
{
    // The recursive query yields 5000 rows without needing a table of that size. The answer stops
    // at MAX_ROWS and sets truncated, so a client can tell a cut result from a complete one.
    const auto result = query(
        {{QStringLiteral("sql"),
          QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                         "SELECT i FROM n")}});
    ASSERT_EQ(result.status, 200) << result.body.toStdString();
    const QJsonObject data = result.data().toObject();
    EXPECT_EQ(data.value(QLatin1String("rows")).toArray().size(), DbConnectionService::MAX_ROWS);
    EXPECT_TRUE(data.value(QLatin1String("truncated")).toBool());
}

} // namespace
