/*
 * Hands out pictures by source string and starts loading those it lacks. get() answers null while
 * a picture is missing, so a caller asks again on a later frame, and a repeated call may spend
 * another attempt. The pointer leads into the hash, so use it before the next get() or clear().
 */
#include "packages/plugins/basic/image/image_source_cache.h"

namespace velmora {

ImageSourceCache &ImageSourceCache::instance()
{
    static ImageSourceCache cache;
    return cache;
}

void ImageSourceCache::setFetcher(ImageFetcher *fetcher, Resolver resolver)
{
    m_fetcher = fetcher;
    m_resolver = std::move(resolver);
}

const QImage *ImageSourceCache::get(const QString &src)
{
    if (src.isEmpty())
        return nullptr;
    Entry &entry = m_entries[src];
    if (!entry.image.isNull())
        return &entry.image;
    if (entry.loading || entry.attempts >= MAX_ATTEMPTS)
        return nullptr;
    ++entry.attempts;
    if (src.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        entry.image = decodeDataUrl(src);
        // Decoding the same text again would give the same result, so a bad data URL counts as
        // given up at once.
        entry.attempts = MAX_ATTEMPTS;
        return entry.image.isNull() ? nullptr : &entry.image;
    }
    if (!m_fetcher || !m_resolver)
        return nullptr;
    const auto [url, token] = m_resolver(src);
    if (!url.isValid() || url.isEmpty()) {
        entry.attempts = MAX_ATTEMPTS;
        return nullptr;
    }
    entry.loading = true;
    const quint64 generation = m_generation;
    // A reply begun before clear() carries an older generation and is dropped; otherwise it would
    // refill the emptied hash. A failed fetch just resets loading, leaving the remaining attempts
    // to later calls.
    m_fetcher->fetch(url, token, [this, src, generation](std::optional<QImage> image) {
        if (generation != m_generation)
            return;
        Entry &e = m_entries[src];
        e.loading = false;
        if (image && !image->isNull()) {
            e.image = *image;
            if (m_onLoaded)
                m_onLoaded(src);
        }
    });
    return nullptr;
}

bool ImageSourceCache::settled(const QString &src) const
{
    if (src.isEmpty())
        return true;
    const auto it = m_entries.constFind(src);
    if (it == m_entries.constEnd())
        return false;
    return !it->image.isNull() || (!it->loading && it->attempts >= MAX_ATTEMPTS);
}

void ImageSourceCache::clear()
{
    m_entries.clear();
    ++m_generation;
}

} // namespace velmora
