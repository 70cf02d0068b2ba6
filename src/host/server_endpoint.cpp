/*
 * Holds the server's base address and derives other addresses from it. setServerUrl() stores it
 * without trailing slashes, which is why apiBaseUrl() and resolve() can append a path that begins
 * with one.
 */
#include "host/server_endpoint.h"

#include "host/server_config.h"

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
    // Compared after trimming, so an address that differs only by a trailing slash sends no
    // signal.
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
    // "/files/a.png" is joined to the base. "//host/a.png" names a host of its own and is left as
    // it is, like a full URL.
    if (address.startsWith(QLatin1Char('/')) && !address.startsWith(QLatin1String("//")))
        return QUrl(m_base + address);
    return QUrl(address);
}

bool ServerEndpoint::isServerOrigin(const QUrl &url) const
{
    const QUrl base(m_base);
    // An omitted port counts as the scheme's default, so an https address with port 443 and one
    // without a port match.
    const auto port = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return url.isValid() && url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
           && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && port(url) == port(base);
}

} // namespace velmora
