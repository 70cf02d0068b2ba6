#pragma once

#include "qstring_print.h"
#include "scada-server/core/scada_server.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::server::testing {

struct HttpResult
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    QJsonObject json() const;
    QJsonValue data() const { return json().value(QStringLiteral("data")); }
    QString code() const { return json().value(QStringLiteral("code")).toString(); }
    QByteArray header(const QByteArray &name) const;
};

// Sends raw bytes to 127.0.0.1:port on a fresh connection and reads the reply
// until the server closes it (requests carry "Connection: close"). The event
// loop runs meanwhile, so an in-process server answers. `from` picks another
// loopback source address (127.0.0.2, ...), as a second client would have.
HttpResult sendRaw(quint16 port, const QByteArray &bytes, const QHostAddress &from = {});
// Each request on its own connection, all sent before any answer is read.
QList<HttpResult> sendAll(quint16 port, const QList<QByteArray> &requests);

struct Request
{
    QByteArray method = "GET";
    QByteArray path;
    QByteArray body;
    QString token;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
};
QByteArray encode(const Request &request);
HttpResult send(quint16 port, const Request &request, const QHostAddress &from = {});

// A multipart/form-data body.
struct Multipart
{
    QByteArray boundary = "----velmora-test-boundary";
    QByteArray body;
    Multipart &field(const QByteArray &name, const QByteArray &value);
    Multipart &file(const QByteArray &name, const QByteArray &fileName, const QByteArray &data);
    QByteArray finish();
    QByteArray contentType() const { return "multipart/form-data; boundary=" + boundary; }
};

// Runs the event loop until `done` holds; false when it never did (a safety net against hangs,
// not a measurement).
bool spinUntil(const std::function<bool()> &done);

QByteArray tinyPng();
QByteArray json(const QJsonObject &object);

// An in-process server on a free port with its own data directory, a clock
// the test moves, and a fast password hash.
class ServerFixture : public ::testing::Test
{
protected:
    static constexpr const char *ADMIN_PASSWORD = "admin-secret-1";

    void SetUp() override;
    void TearDown() override;
    void startServer(bool demo = true);
    void restartServer();

    quint16 port() const { return m_server->port(); }
    HttpResult call(const QByteArray &method, const QByteArray &path, const QString &token = {},
                    const QByteArray &body = {});
    QJsonObject login(const QString &username, const QString &password);
    QString adminToken();
    // Creates a user with a role of exactly these permissions; returns its token.
    QString tokenWithPermissions(const QString &username, const QStringList &permissions);

    ServerOptions m_options;
    qint64 m_now = 1'700'000'000'000;
    QTemporaryDir m_dir;
    std::unique_ptr<ScadaServer> m_server;
};

} // namespace velmora::server::testing
