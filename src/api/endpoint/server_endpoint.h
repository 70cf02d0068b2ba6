#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace velmora {

// The SCADA server address every REST call and real-time connection uses.
// Set once at start from --server or config.json; a process-wide instance
// because every window talks to the same server.
class ServerEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit ServerEndpoint(const QString &serverUrl = QString(), QObject *parent = nullptr);

    static ServerEndpoint &instance();

    // Trailing "/" removed; the default address when given an empty text.
    void setServerUrl(const QString &serverUrl);
    QString baseUrl() const { return m_base; }
    // Base followed by "/api/v1".
    QString apiBaseUrl() const;

    // A relative address ("/x", not "//x") goes to the server; any other passes unchanged.
    QUrl resolve(const QString &address) const;
    // Whether `url` goes to the configured server (same security, host and port;
    // ws/wss count as http/https), the only place an access token may be sent.
    bool isServerOrigin(const QUrl &url) const;

signals:
    void serverUrlChanged(const QString &baseUrl);

private:
    QString m_base;
};

} // namespace velmora
