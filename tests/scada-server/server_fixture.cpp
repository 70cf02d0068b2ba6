/*
 * These helpers talk HTTP to a server in the same process, running a Qt event loop while they wait
 * so that the server can answer. A Request becomes bytes in encode, travels through sendRaw, and
 * comes back through parseReply as an HttpResult. ServerFixture::SetUp only fills m_options;
 * startServer builds the server from them, and port, call and the login helpers need it running.
 * Tests that change an option later call restartServer, which keeps the same data directory.
 */
#include "server_fixture.h"

#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace velmora::server::testing {

// A body that is not a JSON object gives an empty object instead of an error, so data() is then
// undefined and code() is empty.
QJsonObject HttpResult::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// Names match in any letter case and the first match wins, so a repeated header shows only its
// first value. The status line has no colon and is passed over, and trimming removes the CR left
// by splitting at LF. An absent header gives an empty array.
QByteArray HttpResult::header(const QByteArray &name) const
{
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

namespace {
// "HTTP/1.1 200 OK" splits at spaces into three fields, and field 1 becomes 200. value() returns
// an empty array when a field is absent, so an empty reply ends up with status 0. The body starts
// 4 bytes after headEnd, past CRLF CRLF, and is not checked against Content-Length.
HttpResult parseReply(const QByteArray &received)
{
    HttpResult result;
    const int headEnd = received.indexOf("\r\n\r\n");
    result.head = received.left(headEnd);
    result.body = headEnd < 0 ? QByteArray() : received.mid(headEnd + 4);
    const QList<QByteArray> statusLine = result.head.split('\n').value(0).split(' ');
    result.status = statusLine.value(1).toInt();
    return result;
}
} // namespace

HttpResult sendRaw(quint16 port, const QByteArray &bytes, const QHostAddress &from)
{
    QTcpSocket socket;
    QByteArray received;
    // The loop is the context of the connections and is declared last, so it is destroyed first.
    // That cuts the connections before received goes away, and the socket's destructor can't call
    // into dead locals.
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(bytes); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    // A safety net against a hung server, not a measurement.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // Binding has to come before connecting, since it fixes the source address the server sees. A
    // null address leaves the choice to the system.
    if (!from.isNull())
        socket.bind(from);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    // Picks up bytes still buffered in the socket when the loop ended.
    received += socket.readAll();
    return parseReply(received);
}

QList<HttpResult> sendAll(quint16 port, const QList<QByteArray> &requests)
{
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    // One slot per request, filled by index, keeps results in the order of the requests whichever
    // reply finishes first.
    QList<QByteArray> received(requests.size());
    int open = int(requests.size());
    QEventLoop loop;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        // The lambdas keep the plain pointer because the unique_ptr is moved into the vector
        // below; the socket itself stays at the same address.
        QTcpSocket *raw = socket.get();
        QObject::connect(raw, &QTcpSocket::connected, &loop, [raw, bytes = requests[i]] { raw->write(bytes); });
        QObject::connect(raw, &QTcpSocket::readyRead, &loop, [&received, raw, i] { received[i] += raw->readAll(); });
        // The last connection to close ends the loop. If one never closes, the timer does, and a
        // reply that never came is parsed as status 0.
        QObject::connect(raw, &QTcpSocket::disconnected, &loop, [&] {
            if (--open == 0)
                loop.quit();
        });
        raw->connectToHost(QHostAddress::LocalHost, port);
        sockets.push_back(std::move(socket));
    }
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    QList<HttpResult> results;
    for (const QByteArray &reply : received)
        results.append(parseReply(reply));
    return results;
}

// Content-Length is written even when it is 0, but Content-Type only with a body and Authorization
// only with a token. Extra headers are added after these and replace none of them.
QByteArray encode(const Request &request)
{
    QByteArray bytes = request.method + ' ' + request.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!request.token.isEmpty())
        bytes += "Authorization: Bearer " + request.token.toLatin1() + "\r\n";
    if (!request.body.isEmpty())
        bytes += "Content-Type: " + request.contentType + "\r\n";
    for (const auto &[name, value] : request.headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n\r\n" + request.body;
    return bytes;
}

HttpResult send(quint16 port, const Request &request, const QHostAddress &from)
{
    return sendRaw(port, encode(request), from);
}

// Each part opens with "--" and the boundary and ends in CRLF, so parts can be chained in any
// order. Values are not escaped and must not contain the boundary line.
Multipart &Multipart::field(const QByteArray &name, const QByteArray &value)
{
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    return *this;
}

Multipart &Multipart::file(const QByteArray &name, const QByteArray &fileName, const QByteArray &data)
{
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName
            + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + data + "\r\n";
    return *this;
}

// Returns the closed body without changing the stored one, so parts can still be added afterwards.
QByteArray Multipart::finish()
{
    return body + "--" + boundary + "--\r\n";
}

// The condition is polled about every millisecond and asked once more after the loop, which
// settles the result on a timeout too. It must therefore give the same answer when asked again.
bool spinUntil(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

QByteArray tinyPng()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into bytes, so the array holds the whole image once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void ServerFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The data directory is a child of the temporary one, which leaves tests room for files
    // outside it.
    m_options.dataDir = m_dir.path() + QStringLiteral("/data");
    m_options.listenHost = QStringLiteral("127.0.0.1");
    // Port 0 lets the system pick a free port; port() tells which one after the start.
    m_options.listenPort = 0;
    m_options.adminPassword = QString::fromLatin1(ADMIN_PASSWORD);
    m_options.passwordIterations = 1000;
    // The clock reads m_now at each call, so a test moves time by changing that field. It captures
    // this, so the server must not outlive the fixture.
    m_options.clock = [this] { return m_now; };
}

void ServerFixture::TearDown()
{
    // The server goes before the temporary directory is removed and while the clock's m_now still
    // exists.
    m_server.reset();
}

void ServerFixture::startServer(bool demo)
{
    m_options.demo = demo;
    m_server = std::make_unique<ScadaServer>(m_options);
    const Status started = m_server->start();
    ASSERT_TRUE(started.ok()) << started.error().toStdString();
}

void ServerFixture::restartServer()
{
    // The old server is destroyed before the new one opens the same data directory. listenPort is
    // still 0, so the port may differ afterwards.
    m_server.reset();
    startServer(m_options.demo);
}

HttpResult ServerFixture::call(const QByteArray &method, const QByteArray &path, const QString &token,
                               const QByteArray &body)
{
    return send(port(), {method, path, body, token});
}

// Meant for logins that should succeed: another status is recorded as a test failure, and the
// caller gets whatever object the reply held, possibly an empty one.
QJsonObject ServerFixture::login(const QString &username, const QString &password)
{
    const HttpResult r = call("POST", "/api/v1/auth/login", {},
                              json({{QStringLiteral("username"), username}, {QStringLiteral("password"), password}}));
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.data().toObject();
}

// Logs in afresh on each call, so two calls give two separate sessions. It stops working once a
// test changes the admin password.
QString ServerFixture::adminToken()
{
    return login(QStringLiteral("admin"), QString::fromLatin1(ADMIN_PASSWORD))
        .value(QStringLiteral("accessToken"))
        .toString();
}

QString ServerFixture::tokenWithPermissions(const QString &username, const QStringList &permissions)
{
    // The role has to exist first because the user refers to it by id. Its code is derived from
    // the user name, "viewer1" giving "r-viewer1", so use a new name for each call within a test.
    const QString admin = adminToken();
    const HttpResult role = call("POST", "/api/v1/roles", admin,
                                 json({{QStringLiteral("name"), username},
                                       {QStringLiteral("code"), QString(QStringLiteral("r-") + username)},
                                       {QStringLiteral("permissions"), QJsonArray::fromStringList(permissions)}}));
    EXPECT_EQ(role.status, 200) << role.body.toStdString();
    const HttpResult user = call("POST", "/api/v1/users", admin,
                                 json(
                                     {{QStringLiteral("username"), username},
                                      {QStringLiteral("password"), QStringLiteral("password-123")},
                                      {QStringLiteral("roleId"), role.data().toObject().value(QStringLiteral("id"))}}));
    EXPECT_EQ(user.status, 200) << user.body.toStdString();
    return login(username, QStringLiteral("password-123")).value(QStringLiteral("accessToken")).toString();
}

} // namespace velmora::server::testing
