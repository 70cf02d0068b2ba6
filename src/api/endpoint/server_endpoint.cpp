/*
 * Keeps the server address in one normalised form and derives the rest from it: the REST prefix,
 * absolute URLs for relative addresses, and the test for whether a URL leads to the same server.
 * Setting an address that normalises to the stored text changes nothing and emits no signal.
 */
#include "api/endpoint/server_endpoint.h"

#include "api/endpoint/server_config.h"

namespace velmora {

ServerEndpoint::ServerEndpoint(const QString &serverUrl, QObject *parent) : QObject(parent)
{
    setServerUrl(serverUrl);
}

ServerEndpoint &ServerEndpoint::instance()
{
    static ServerEndpoint endpoint;
    return endpoint;
}

void ServerEndpoint::setServerUrl(const QString &serverUrl)
{
    QString base = serverUrl.isEmpty() ? QString::fromLatin1(DEFAULT_SERVER_URL) : serverUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base == m_base)
        return;
    m_base = base;
    emit serverUrlChanged(m_base);
}

QString ServerEndpoint::apiBaseUrl() const
{
    return m_base + QStringLiteral("/api/v1");
}

QUrl ServerEndpoint::resolve(const QString &address) const
{
    // "//host/x" names a host of its own, so it must not be glued onto the base.
    if (address.startsWith(QLatin1Char('/')) && !address.startsWith(QLatin1String("//")))
        return QUrl(m_base + address);
    return QUrl(address);
}

bool ServerEndpoint::isServerOrigin(const QUrl &url) const
{
    // The real-time channel reaches the same server over ws/wss.
    const auto secure = [](const QUrl &u) {
        const QString scheme = u.scheme().toLower();
        return scheme == QLatin1String("https") || scheme == QLatin1String("wss");
    };
    const auto known = [](const QUrl &u) {
        const QString scheme = u.scheme().toLower();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ws")
               || scheme == QLatin1String("wss");
    };
    const QUrl base(m_base);
    const auto port = [&](const QUrl &u) { return u.port(secure(u) ? 443 : 80); };
    return url.isValid() && known(url) && secure(url) == secure(base)
           && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && port(url) == port(base);
}

} // namespace velmora
