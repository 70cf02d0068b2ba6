#pragma once

#include "core/draw/image_fetcher.h"

#include <QObject>

class QNetworkAccessManager;

namespace velmora {

// Fetches pictures over HTTP(S) for the canvas: the bearer token only when the
// caller allows it and never across a redirect to another origin, a bounded
// size and time, and nothing but http and https.
class NetworkImageFetcher : public QObject, public ImageFetcher
{
    Q_OBJECT
public:
    static constexpr qint64 MAX_BYTES = 20 * 1024 * 1024;
    static constexpr int TIMEOUT_MS = 15000;

    explicit NetworkImageFetcher(QNetworkAccessManager &network, QObject *parent = nullptr);
    void fetch(const QUrl &url, const QString &bearerToken, std::function<void(std::optional<QImage>)> done) override;

private:
    QNetworkAccessManager &m_network;
};

} // namespace velmora
