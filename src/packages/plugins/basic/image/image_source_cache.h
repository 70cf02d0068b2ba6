#pragma once

#include "core/draw/image_fetcher.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>

namespace velmora {

// Pictures of image graphics by their `src`: inline data URLs are decoded at
// once; other addresses go to the fetcher the application sets (which knows the
// server's address and credentials), at most MAX_ATTEMPTS times each.
class ImageSourceCache
{
public:
    static constexpr int MAX_ATTEMPTS = 3;
    // Turns a stored `src` into an address and the token it may carry.
    using Resolver = std::function<std::pair<QUrl, QString>(const QString &src)>;

    static ImageSourceCache &instance();

    void setFetcher(ImageFetcher *fetcher, Resolver resolver);
    // Called with the `src` whose picture arrived, so views can repaint.
    void setOnLoaded(std::function<void(const QString &src)> onLoaded) { m_onLoaded = std::move(onLoaded); }
    const QImage *get(const QString &src);
    // True once `src` will look the same on every frame: loaded, or given up.
    bool settled(const QString &src) const;
    void clear();

private:
    struct Entry
    {
        QImage image;
        int attempts = 0;
        bool loading = false;
    };
    QHash<QString, Entry> m_entries;
    ImageFetcher *m_fetcher = nullptr;
    Resolver m_resolver;
    std::function<void(const QString &)> m_onLoaded;
    quint64 m_generation = 0;
};

} // namespace velmora
