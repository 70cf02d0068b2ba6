/*
 * Downloads a picture and decodes it from memory, answering through the callback with an image or
 * nullopt. A refused scheme is answered before fetch() returns; other requests are answered from
 * the reply's finished signal, where network errors, timeouts and undecodable bytes all become
 * nullopt.
 */
#include "editor/canvas/network_image_fetcher.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velmora {

NetworkImageFetcher::NetworkImageFetcher(QNetworkAccessManager &network, QObject *parent) :
    QObject(parent),
    m_network(network)
{
}

void NetworkImageFetcher::fetch(const QUrl &url, const QString &bearerToken,
                                std::function<void(std::optional<QImage>)> done)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        done(std::nullopt);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(TIMEOUT_MS);
    if (!bearerToken.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + bearerToken.toUtf8());
        // The token must not follow a redirect to somebody else.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    QNetworkReply *reply = m_network.get(request);
    // Aborting makes the reply finish with an error, so an oversized download still reaches done()
    // through the handler below. Exactly MAX_BYTES is accepted, one byte more is not.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MAX_BYTES)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // The reply is still emitting its signal here, so deletion waits for the event loop;
        // scheduling it first covers the early return too.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            done(std::nullopt);
            return;
        }
        const QByteArray bytes = reply->readAll();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        done(image.isNull() ? std::nullopt : std::optional<QImage>(image));
    });
}

} // namespace velmora
