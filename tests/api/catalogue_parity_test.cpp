/*
 * Checks the client's REST catalogue and session code against a real velmora-server process. The
 * fixture starts the server with an empty data directory and keeps its address in base, which both
 * tests use to reach it. One test sends the built-in operations and sorts the answers into served
 * and unserved; the other logs in through AuthStore, destroys that client and restores the session
 * in a second one. The two clients share the network manager and the FileSecretStore, but not a
 * TokenHolder. Without a server binary the tests are skipped.
 */
#include "support/file_mode.h"
#include "support/server_process.h"
#include "support/test_http_server.h"

#include "api/net/api_client.h"
#include "api/net/secret_store.h"
#include "api/net/token_holder.h"
#include "api/session/auth_store.h"

#include "api/rest/api_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace velmora::testing {
namespace {

struct Answer
{
    int status = 0;
    QString message;
};

// Sends one request and blocks in waitUntil until the reply has finished. A reply with no HTTP
// status, such as a refused connection, has an invalid status attribute, which toInt() turns into
// 0.
Answer ask(QNetworkAccessManager &network, const QByteArray &base, const ApiRequest &request)
{
    // The path already holds percent escapes, so it is joined as bytes and parsed with
    // fromEncoded; a %2F inside a parameter must not turn into a path separator. Query values of
    // the request are not sent.
    QByteArray target = base + "/api/v1" + request.path.toUtf8();
    QNetworkRequest nr(QUrl::fromEncoded(target));
    nr.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(nr, request.method.toLatin1(),
                                                     request.method == u"GET" ? QByteArray() : QByteArray("{}"));
    waitUntil([&] { return reply->isFinished(); });
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body that is not a JSON object gives an empty message, so a bare 404 does not match "Route
    // not found".
    a.message = QJsonDocument::fromJson(reply->readAll()).object().value(u"message").toString();
    reply->deleteLater();
    return a;
}

// velmora-server from this build directory on a free loopback port with a fresh data directory.
class StandInServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString binary = standInServerBinary();
        if (binary.isEmpty())
            GTEST_SKIP() << "velmora-server not built in this build directory";
        const QUrl url = server.start(binary, QString::fromLatin1(ADMIN_PASSWORD), network, ServerProcess::Data::Empty);
        ASSERT_FALSE(url.isEmpty()) << "velmora-server did not start";
        base = url.toString().toLatin1();
    }

    static constexpr const char *ADMIN_PASSWORD = "parity-admin-1";
    ServerProcess server;
    QNetworkAccessManager network;
    QByteArray base;
};

// Every catalogue operation is sent without a token: the stand-in server
// matches routes before it checks access, so a served route answers 401 (or
// its public reply) and an unserved one "Route not found" or 405. Nothing
// is changed on the server.
using CatalogueParity = StandInServer;

TEST_F(CatalogueParity, standInServerAnswersEveryRoute)
{
    // An unserved route from this list fails the test; other unserved routes are just reported.
    const QStringList sessionRoutes = {QStringLiteral("authApi.login"),      QStringLiteral("authApi.refresh"),
                                       QStringLiteral("authApi.logout"),     QStringLiteral("authApi.getFeatures"),
                                       QStringLiteral("authApi.getProfile"), QStringLiteral("roleApi.getById"),
                                       QStringLiteral("systemApi.getHealth")};
    QStringList missing;
    int served = 0;
    for (const CatalogueOperation &op : ApiCatalogue::builtIn().operations()) {
        OperationArgs args;
        // buildRequest fails when a path parameter is missing, so projectId, for example, is
        // filled with parity-projectId.
        for (const QString &p : op.pathParameters())
            args.path.insert(p, QStringLiteral("parity-") + p);
        const Result<ApiRequest> request = ApiCatalogue::buildRequest(op, args);
        ASSERT_TRUE(request.ok()) << qPrintable(request.error());
        const Answer a = ask(network, base, request.value());
        // A 404 with another message can come from a route that matched but did not find the
        // made-up id, so it counts as served.
        const bool unserved = a.status == 0 || a.status == 405 || (a.status == 404 && a.message == u"Route not found");
        const QString id = op.group + u'.' + op.name;
        if (unserved) {
            missing.append(QStringLiteral("%1 %2 %3").arg(op.method, op.path, id));
            EXPECT_FALSE(sessionRoutes.contains(id)) << "the session needs " << qPrintable(id);
        } else {
            ++served;
        }
    }
    std::cout << "[catalogue parity] " << served << " of " << ApiCatalogue::builtIn().operations().size()
              << " operations served; not served yet:\n";
    for (const QString &m : std::as_const(missing))
        std::cout << "  " << qPrintable(m) << '\n';
}

// A later start restores the session from the stored refresh token, without a login prompt.
using StandInSession = StandInServer;

TEST_F(StandInSession, loginThenRestoreInANewWindow)
{
    QTemporaryDir secretDir;
    FileSecretStore secrets(secretDir.path());
    // The client gets a pointer to tokens, so the holder is declared before the client and
    // outlives it in both places below.
    auto makeWindow = [&](TokenHolder &tokens) {
        ApiClient::Dependencies deps;
        deps.serverUrl = QUrl(QString::fromLatin1(base));
        deps.network = &network;
        deps.tokens = &tokens;
        return std::make_unique<ApiClient>(deps);
    };
    {
        // This scope ends the first window: its client and token holder are gone before the second
        // one starts, leaving the secret store as the source of the refresh token.
        TokenHolder tokens(secrets);
        auto client = makeWindow(tokens);
        AuthStore auth(*client);
        std::optional<Status> wrong, right;
        auth.login(QStringLiteral("admin"), QStringLiteral("not-the-password"), [&](const Status &s) { wrong = s; });
        ASSERT_TRUE(waitUntil([&] { return wrong.has_value(); }));
        EXPECT_FALSE(wrong->ok());
        EXPECT_FALSE(wrong->error().isEmpty());
        auth.login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD), [&](const Status &s) { right = s; });
        ASSERT_TRUE(waitUntil([&] { return right.has_value(); }));
        ASSERT_TRUE(right->ok()) << qPrintable(right->error());
        EXPECT_TRUE(auth.isAdmin());
    }
    TokenHolder tokens(secrets);
    auto client = makeWindow(tokens);
    AuthStore auth(*client);
    std::optional<bool> restored;
    auth.restoreSession([&](bool ok) { restored = ok; });
    ASSERT_TRUE(waitUntil([&] { return restored.has_value(); }));
    EXPECT_TRUE(*restored);
    EXPECT_TRUE(auth.isAuthenticated());
    EXPECT_TRUE(auth.permissions().contains(QStringLiteral("*:*")));
    EXPECT_EQ(fileMode(secrets.filePath(TokenHolder::REFRESH_TOKEN_KEY)), 0600);
}

} // namespace
} // namespace velmora::testing
