#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace velmora {

// Fetches a picture for drawing; the application gives a network fetcher,
// tests a scripted one.
class ImageFetcher
{
public:
    virtual ~ImageFetcher() = default;
    // `bearerToken` is empty when no credentials may be sent. `done` receives
    // no image on failure.
    virtual void fetch(const QUrl &url, const QString &bearerToken,
                       std::function<void(std::optional<QImage>)> done) = 0;
};

// Decodes a "data:image/...;base64," address; a null image for anything else.
QImage decodeDataUrl(const QString &url);

} // namespace velmora
