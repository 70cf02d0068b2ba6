/*
 * The tests send HTTP requests to an in-process server and check which ones it refuses, with which
 * status, and that refused requests leak or change nothing. SetUp starts the server first and then
 * fills the plugin directory, so the planted files and links are found at request time.
 * Hand-written requests go through rawGet or sendRaw, which put the bytes on the wire unchanged;
 * well-formed ones go through send and call, which build the head themselves. Tests that need a
 * login take their token from the fixture.
 */
#include "server_fixture.h"

#include <QDir>
#include <QFile>

namespace velmora::server::testing {
namespace {

class SecurityTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        startServer();
        // dataDir is set by ServerFixture::SetUp, so the base call has to come before this path is
        // built.
        const QString plugins = m_options.dataDir + QStringLiteral("/plugins");
        QDir().mkpath(plugins + QStringLiteral("/basic/knob/0.1.0"));
        QFile module(plugins + QStringLiteral("/basic/knob/0.1.0/index.mjs"));
        ASSERT_TRUE(module.open(QIODevice::WriteOnly));
        module.write("export default {}");
        module.close();
        // outside.txt lies beside the data directory, not in it, so no plugin path may reach it.
        // Its text is what TraversalIsRefusedEverywhere looks for in the replies.
        QFile secret(m_dir.path() + QStringLiteral("/outside.txt"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("top secret");
        secret.close();
        QFile::link(m_dir.path() + QStringLiteral("/outside.txt"), plugins + QStringLiteral("/link.txt"));
        // The first link leads to one outside file, the second to the whole temporary directory,
        // so /plugins/linkdir/outside.txt reaches the same file through a linked directory.
        QFile::link(m_dir.path(), plugins + QStringLiteral("/linkdir"));
    }
    // The target is copied into the request line as it stands, so dot segments and percent escapes
    // arrive undecoded. "Connection: close" makes the server end the connection, which is what
    // lets sendRaw return.
    HttpResult rawGet(const QByteArray &target)
    {
        return sendRaw(port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    }
};

TEST_F(SecurityTest, PluginDirectoryServesItsFilesWithoutAToken)
{
    struct Case
    {
        const char *path;
        int status;
        const char *type;
    };
    // SetUp writes only index.mjs, so both JSON files have to come from the server. The query
    // "?t=123" must not become part of the file name, and a directory such as /plugins/basic
    // answers 404 instead of a listing.
    const Case cases[] = {
        {"/plugins/registry.json", 200, "application/json; charset=utf-8"},
        {"/plugins/plugin-overrides.json?t=123", 200, "application/json; charset=utf-8"},
        {"/plugins/basic/knob/0.1.0/index.mjs", 200, "text/javascript; charset=utf-8"},
        {"/plugins/basic/knob/0.1.0/missing.png", 404, ""},
        {"/plugins/basic", 404, ""},
    };
    for (const Case &c : cases) {
        const HttpResult r = rawGet(c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        if (c.status == 200) {
            EXPECT_EQ(r.header("content-type"), QByteArray(c.type)) << c.path;
        }
    }
}

TEST_F(SecurityTest, TraversalIsRefusedEverywhere)
{
    // The targets try literal dot segments, escapes in both letter cases, an encoded backslash, an
    // encoded NUL, links, a hidden name, escaped slashes inside API path parts and a target
    // without a leading slash. For example, %2e%2e decodes to "..", so /plugins/%2e%2e/velmora.db
    // joined naively would name velmora.db in the data directory.
    const char *attempts[] = {
        "/plugins/../velmora.db",
        "/plugins/..%2fvelmora.db",
        "/plugins/%2e%2e/velmora.db",
        "/plugins/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
        "/plugins/basic/..%5c..%5cvelmora.db",
        "/plugins/registry.json%00.png",
        "/plugins/link.txt",
        "/plugins/linkdir/outside.txt",
        "/plugins/.hidden",
        "/api/v1/projects/demo/pages/..%2F..%2Fusers",
        "/api/v1/projects/demo/pages/Overview/..%2F..%2Fvelmora.db",
        "/api/v1/projects/%2e%2e/pages/outline",
        "../api/v1/system/health",
    };
    // With the admin token a refusal can't come from a missing login or permission, so 400 or 404
    // has to come from how the path is handled.
    const QString admin = adminToken();
    for (const char *target : attempts) {
        const HttpResult r = sendRaw(port(), "GET " + QByteArray(target)
                                                 + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                                   "Authorization: Bearer "
                                                 + admin.toLatin1() + "\r\n\r\n");
        EXPECT_TRUE(r.status == 400 || r.status == 404) << target << " -> " << r.status;
        EXPECT_FALSE(r.body.contains("top secret")) << target;
        // A SQLite 3 database file begins with the text "SQLite format 3", so this catches a
        // leaked database whatever the status says.
        EXPECT_FALSE(r.body.contains("SQLite format")) << target;
    }
}

TEST_F(SecurityTest, PluginDirectoryIsReadOnly)
{
    // No token is sent, yet the answer is 405 and not 401: the method is refused whoever asks.
    EXPECT_EQ(send(port(), {"PUT", "/plugins/registry.json", "{}", {}}).status, 405);
    EXPECT_EQ(send(port(), {"DELETE", "/plugins/registry.json", {}, {}}).status, 405);
}

TEST_F(SecurityTest, OversizedAndMalformedRequestsAreRefused)
{
    struct Case
    {
        QByteArray raw;
        int status;
    };
    // None of these requests asks for the connection to be closed, so the server must close it
    // after refusing; otherwise sendRaw would sit out its 20 second timer. The last header value
    // is 70 * 1024 = 71680 bytes long.
    const Case cases[] = {
        {"POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999999\r\n\r\n", 413},
        {"POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411},
        {"POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
        {"GARBAGE\r\n\r\n", 400},
        {"GET http://evil/ HTTP/1.1\r\nHost: x\r\n\r\n", 400},
        {"GET / HTTP/2.0\r\nHost: x\r\n\r\n", 400},
        {"GET /api/v1/system/health HTTP/1.1\r\nX-Big: " + QByteArray(70 * 1024, 'a') + "\r\n\r\n", 431},
    };
    // Only the first 60 bytes go into a failure message, because one request is over 70 KB.
    for (const Case &c : cases)
        EXPECT_EQ(sendRaw(port(), c.raw).status, c.status) << c.raw.left(60).toStdString();
    // The server is still up.
    EXPECT_EQ(call("GET", "/api/v1/system/health").status, 200);
}

TEST_F(SecurityTest, BodiesAreJudgedFromTheHeadBeforeTheyAreRead)
{
    // Both header strings end in CRLF so that they can be placed between the request line and
    // Content-Length.
    const QByteArray admin = "Authorization: Bearer " + adminToken().toLatin1() + "\r\n";
    const QByteArray viewer =
        "Authorization: Bearer "
        + tokenWithPermissions(QStringLiteral("viewer1"), {QStringLiteral("project:view")}).toLatin1() + "\r\n";
    struct Case
    {
        const char *name;
        QByteArray head; // sent without its body: a refusal must not wait for it
        int status;
    };
    // The rows fix the order of the checks. For 10000000 bytes to pages/save, no token gives 401
    // and a token without the permission gives 403, so size is not the first complaint there. The
    // admin gets 413 for that size on the users route, and on pages/save for 100000000 bytes, so
    // the limit depends on the route.
    const Case cases[] = {
        {"public route, large body", "GET /api/v1/system/health HTTP/1.1\r\nContent-Length: 100000000\r\n", 413},
        {"log-in, more than a few KB", "POST /api/v1/auth/login HTTP/1.1\r\nContent-Length: 40000\r\n", 413},
        {"unknown route", "POST /api/v1/nowhere HTTP/1.1\r\nContent-Length: 40000\r\n", 413},
        {"large body without a token", "POST /api/v1/projects/demo/pages/save HTTP/1.1\r\nContent-Length: 10000000\r\n",
         401},
        {"large body without the permission",
         "POST /api/v1/projects/demo/pages/save HTTP/1.1\r\n" + viewer + "Content-Length: 10000000\r\n", 403},
        {"ordinary route, upload-sized body",
         "POST /api/v1/users HTTP/1.1\r\n" + admin + "Content-Length: 10000000\r\n", 413},
        {"upload route, above the upload size",
         "POST /api/v1/projects/demo/pages/save HTTP/1.1\r\n" + admin + "Content-Length: 100000000\r\n", 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each head already ends in CRLF, so the Host line and one blank line complete it. A
        // server that waited for the announced body would send nothing, and the status would be
        // parsed as 0.
        EXPECT_EQ(sendRaw(port(), c.head + "Host: x\r\n\r\n").status, c.status);
    }
    // An upload of several MB by someone allowed to send it is read and handled.
    const QByteArray page = json(
        {{QStringLiteral("pages"),
          QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Big")},
                                 {QStringLiteral("note"), QString(5'000'000, QLatin1Char('x'))},
                                 {QStringLiteral("graphics"), QJsonArray()}}}}});
    EXPECT_EQ(send(port(), {"POST", "/api/v1/projects/demo/pages/save", page, adminToken()}).status, 200);
}

TEST_F(SecurityTest, ProjectImageIsPublicButOnlyImagesAreAccepted)
{
    const QString admin = adminToken();
    // Multipart::file labels both uploads application/octet-stream, so the server can't tell the
    // SVG from the PNG by the declared part type.
    Multipart svg;
    svg.file("file", "x.svg", "<svg onload='alert(1)'/>");
    EXPECT_EQ(send(port(), {"POST", "/api/v1/projects/demo/image", svg.finish(), admin, svg.contentType()}).status,
              400);
    Multipart png;
    png.file("file", "x.png", tinyPng());
    ASSERT_EQ(send(port(), {"POST", "/api/v1/projects/demo/image", png.finish(), admin, png.contentType()}).status,
              200);
    // No token is passed here. The type image/png was not declared in the upload, so the server
    // worked it out, and nosniff tells browsers to keep to it.
    const HttpResult image = call("GET", "/api/v1/projects/demo/image");
    EXPECT_EQ(image.status, 200);
    EXPECT_EQ(image.header("content-type"), QByteArray("image/png"));
    EXPECT_EQ(image.header("x-content-type-options"), QByteArray("nosniff"));
}

TEST_F(SecurityTest, SecretsAreKeptPrivate)
{
    // The mask drops the owner bits and keeps those of group and others. Mode 0600 leaves nothing,
    // while 0640 would leave ReadGroup and fail.
    const QFile::Permissions secret = QFile::permissions(m_options.dataDir + QStringLiteral("/token-secret"));
    EXPECT_EQ(secret & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QFile::Permissions demo = QFile::permissions(m_options.dataDir + QStringLiteral("/demo-account.json"));
    EXPECT_EQ(demo & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(SecurityTest, MenuTreeIsValidatedBeforeItReplacesTheOldOne)
{
    const QString admin = adminToken();
    const QJsonArray before = call("GET", "/api/v1/system/menu", admin).data().toArray();
    // Two empty arrays would compare equal, so the later comparisons only mean something if the
    // menu has entries.
    ASSERT_FALSE(before.isEmpty());
    // One tree repeats an id and the next has an item without one. Both must be refused as a
    // whole, which the comparison with the earlier tree confirms.
    EXPECT_EQ(call("PUT", "/api/v1/system/menu", admin, R"({"menus":[{"id":"a"},{"id":"a"}]})").status, 400);
    EXPECT_EQ(call("PUT", "/api/v1/system/menu", admin, R"({"menus":[{"path":"/x"}]})").status, 400);
    EXPECT_EQ(call("GET", "/api/v1/system/menu", admin).data().toArray(), before);
    ASSERT_EQ(call("POST", "/api/v1/system/menu/item", admin,
                   R"({"item":{"id":"extra","path":"/extra"},"parentId":"project-group"})")
                  .status,
              200);
    ASSERT_EQ(call("DELETE", "/api/v1/system/menu/extra", admin).status, 200);
    // Adding an item and deleting it must give back the same tree, order included, since
    // QJsonArray compares element by element.
    EXPECT_EQ(call("GET", "/api/v1/system/menu", admin).data().toArray(), before);
}

} // namespace
} // namespace velmora::server::testing
