/*
 * Starts the server program as a child process on a free local port with a temporary data
 * directory, then sends it a request for each operation of the built-in catalogue. An answer is
 * sorted into served or unserved by its status and, for 404, by its message. Unserved operations
 * are printed as a list and do not fail the test, except those the session depends on.
 */
#include "support/test_http_server.h"

#include "server/rest/api_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace velmora::testing {
namespace {

// The directory from the environment is tried before the one above the test program. An unset
// variable gives an empty string and is skipped, since the path would otherwise start at the file
// system root. An empty result makes the test skip itself.
QString serverBinary()
{
    const QStringList dirs = {qEnvironmentVariable("VELMORA_BINARY_DIR"),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/..")};
    for (const QString &dir : dirs) {
        const QString path = dir + QStringLiteral("/bin/velmora-server");
        if (!dir.isEmpty() && QFileInfo(path).isExecutable())
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

quint16 freePort()
{
    QTcpServer probe;
    // Port 0 lets the system choose a port. The probe stops listening when it goes out of scope,
    // which leaves the number to the server started next.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct Answer
{
    int status = 0;
    QString message;
};

Answer ask(QNetworkAccessManager &network, const QByteArray &base, const ApiRequest &request)
{
    QByteArray target = base + "/api/v1" + request.path.toUtf8();
    // fromEncoded takes the path as already percent-encoded, so escapes in it are not encoded a
    // second time.
    QNetworkRequest nr(QUrl::fromEncoded(target));
    nr.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // GET goes out without a body; the other methods carry an empty JSON object.
    QNetworkReply *reply = network.sendCustomRequest(nr, request.method.toLatin1(),
                                                     request.method == u"GET" ? QByteArray() : QByteArray("{}"));
    waitUntil([&] { return reply->isFinished(); });
    Answer a;
    // Without an HTTP response, for example when the connection is refused, the attribute is
    // missing and the status becomes 0.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body that is not a JSON object leaves the message empty.
    a.message = QJsonDocument::fromJson(reply->readAll()).object().value(u"message").toString();
    reply->deleteLater();
    return a;
}

// Every catalogue operation is sent without a token: the stand-in server
// matches routes before it checks access, so a served route answers 401 (or
// its public reply) and an unserved one "Route not found" or 405. Nothing
// is changed on the server.
TEST(CatalogueParity, standInServerAnswersEveryRoute)
{
    const QString binary = serverBinary();
    if (binary.isEmpty())
        GTEST_SKIP() << "velmora-server not built in this build directory";
    QTemporaryDir data;
    const quint16 port = freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child gets the whole environment of the test plus the admin password.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_ADMIN_PASSWORD"), QStringLiteral("parity-admin-1"));
    server.setProcessEnvironment(env);
    server.start(binary, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--data"),
                          data.path()});
    ASSERT_TRUE(server.waitForStarted());
    QNetworkAccessManager network;
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(port);
    ApiRequest health;
    health.path = QStringLiteral("/system/health");
    // waitForStarted tells that the process runs, not that it listens yet. Refused connections
    // give status 0, so the question is repeated until health answers 200.
    ASSERT_TRUE(waitUntil([&] { return ask(network, base, health).status == 200; }));

    // These names must have the form group.name, as they are compared with the id built in the
    // loop.
    const QStringList sessionRoutes = {QStringLiteral("authApi.login"),      QStringLiteral("authApi.refresh"),
                                       QStringLiteral("authApi.logout"),     QStringLiteral("authApi.getFeatures"),
                                       QStringLiteral("authApi.getProfile"), QStringLiteral("roleApi.getById"),
                                       QStringLiteral("systemApi.getHealth")};
    QStringList missing;
    int served = 0;
    for (const CatalogueOperation &op : ApiCatalogue::builtIn().operations()) {
        OperationArgs args;
        for (const QString &p : op.pathParameters())
            args.path.insert(p, QStringLiteral("parity-") + p);
        const Result<ApiRequest> request = ApiCatalogue::buildRequest(op, args);
        ASSERT_TRUE(request.ok()) << qPrintable(request.error());
        const Answer a = ask(network, base, request.value());
        // The message separates two kinds of 404: "Route not found" means there is no such route,
        // while another text comes from a route that exists but did not find the object.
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
    server.terminate();
    // The process has to end before the temporary directory is deleted at the end of the test.
    server.waitForFinished();
}

} // namespace
} // namespace velmora::testing
