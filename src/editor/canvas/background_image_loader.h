#pragma once

#include "core/draw/image_fetcher.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The page's background picture: resolves its address against the server's
// API base, sends the access token only to the server's own origin, and gives
// up after MAX_ATTEMPTS failed loads until the background changes.
class BackgroundImageLoader
{
public:
    static constexpr int MAX_ATTEMPTS = 3;

    BackgroundImageLoader(ImageFetcher &fetcher, QUrl apiBase, std::function<QString()> accessToken);

    // Blob and data URLs and absolute http(s) addresses stay; "/api/v<n>/..."
    // gets the API base in place of its prefix; other paths go under the base.
    // Invalid for anything else (file:, javascript:, ...).
    static QUrl resolve(const QString &path, const QUrl &apiBase);
    static bool sameOrigin(const QUrl &a, const QUrl &b);

    // Sets the page's background path; a new path forgets the image and the count.
    void setPath(const QString &path);
    const QString &path() const { return m_path; }
    // The loaded image, or null. When none is loaded and no load is running,
    // starts one unless `mayStart` is false or the attempts are used up.
    const QImage *image(bool mayStart = true);
    int attempts() const { return m_attempts; }
    bool gaveUp() const { return m_attempts >= MAX_ATTEMPTS && m_image.isNull() && !m_loading; }

    // Called when an image arrives, so the canvas can draw again.
    std::function<void()> onLoaded;

private:
    ImageFetcher &m_fetcher;
    QUrl m_apiBase;
    std::function<QString()> m_accessToken;
    QString m_path;
    QImage m_image;
    int m_attempts = 0;
    bool m_loading = false;
    quint64 m_generation = 0;                                // answers for an older path are dropped
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // answers after destruction are dropped
};

} // namespace velmora
