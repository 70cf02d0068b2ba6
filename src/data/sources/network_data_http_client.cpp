/*
 * Sends requests through Qt Network and reports each outcome as a DataHttpReply. send() first
 * resolves the address, then adds the caller's headers and, for the configured server, the session
 * token. A refused address is answered inside send() itself, other requests later from the reply's
 * finished signal, so callers must cope with done running before send() returns.
 */
#include "data/sources/network_data_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velmora::data {

NetworkDataHttpClient::NetworkDataHttpClient(QNetworkAccessManager &network, QUrl server,
                                             std::function<QString()> sessionToken) :
    m_network(network),
    m_server(std::move(server)),
    m_sessionToken(std::move(sessionToken))
{
}

std::optional<QUrl> NetworkDataHttpClient::resolve(const QUrl &url, const QUrl &server, QString *error)
{
    const QUrl target = url.isRelative() ? server.resolved(url) : url;
    const QString scheme = target.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || target.host().isEmpty()) {
        if (error)
            *error = QStringLiteral("Only http and https addresses are allowed: ") + url.toString();
        return std::nullopt;
    }
    return target;
}

bool NetworkDataHttpClient::sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &url) {
        return url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

void NetworkDataHttpClient::send(const DataHttpRequest &request, std::function<void(const DataHttpReply &)> done)
{
    QString error;
    const std::optional<QUrl> target = resolve(request.url, m_server, &error);
    if (!target) {
        done(DataHttpReply{false, 0, {}, {}, error});
        return;
    }
    QNetworkRequest networkRequest(*target);
    // A 3xx answer therefore reaches the caller as an ordinary reply with its status.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setTransferTimeout(request.timeoutMs > 0 ? request.timeoutMs : 30000);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    // Set after the caller's headers, because setRawHeader() replaces an earlier value: on the
    // configured server a non-empty session token wins over an Authorization header from the
    // request.
    if (m_sessionToken && sameOrigin(*target, m_server)) {
        const QString token = m_sessionToken();
        if (!token.isEmpty())
            networkRequest.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    QNetworkReply *reply = m_network.sendCustomRequest(networkRequest, request.method, request.body);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MAX_REPLY_BYTES)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        // Deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer came, as with a refused connection. A 404 does have
        // one and is passed on as reached, with its body.
        if (!status.isValid()) {
            done(DataHttpReply{false, 0, {}, {}, reply->errorString()});
            return;
        }
        done(DataHttpReply{true,
                           status.toInt(),
                           reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(),
                           reply->readAll(),
                           {}});
    });
}

} // namespace velmora::data
