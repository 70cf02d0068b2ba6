/*
 * Turns a page's stored background path into a picture that the canvas can paint. image() is meant
 * to be polled on each draw: the first call without a picture starts a load and usually answers
 * null, and onLoaded signals when it is worth asking again. setPath() begins a new cycle and bumps
 * the generation number, which each fetch callback compares with its own copy before it changes
 * any state.
 */
#include "editor/canvas/background_image_loader.h"

#include <QDebug>
#include <QRegularExpression>

namespace velmora {

BackgroundImageLoader::BackgroundImageLoader(ImageFetcher &fetcher, QUrl apiBase,
                                             std::function<QString()> accessToken) :
    m_fetcher(fetcher),
    m_apiBase(std::move(apiBase)),
    m_accessToken(std::move(accessToken))
{
}

QUrl BackgroundImageLoader::resolve(const QString &pathIn, const QUrl &apiBase)
{
    const QString path = pathIn.trimmed();
    if (path.isEmpty())
        return {};
    const QString lower = path.toLower();
    if (lower.startsWith(QLatin1String("blob:")) || lower.startsWith(QLatin1String("data:")))
        return QUrl(path);
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        return QUrl(path);
    // Runs after the accepted schemes have returned, so whatever still looks like "name:" is
    // refused. A drive path such as "c:/a.png" matches too.
    if (lower.contains(QRegularExpression(QStringLiteral("^[a-z][a-z0-9+.-]*:"))))
        return {}; // some other scheme: never fetched
    QString base = apiBase.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // With a base ending in "/api/v2", "/api/v1/files/a.png" loses its first 8 characters and
    // becomes ".../api/v2/files/a.png".
    static const QRegularExpression apiPrefix(QStringLiteral("^/api/v\\d+/"));
    if (const auto m = apiPrefix.match(path); m.hasMatch())
        return QUrl(base + QLatin1Char('/') + path.mid(m.capturedLength()));
    return QUrl(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
}

bool BackgroundImageLoader::sameOrigin(const QUrl &a, const QUrl &b)
{
    // A missing port counts as the scheme's default, so an https address with :443 matches one
    // without a port.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
                  == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

void BackgroundImageLoader::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_image = QImage();
    m_attempts = 0;
    m_loading = false;
    ++m_generation;
}

const QImage *BackgroundImageLoader::image(bool mayStart)
{
    if (!m_image.isNull())
        return &m_image;
    if (!mayStart || m_loading || m_path.isEmpty() || m_attempts >= MAX_ATTEMPTS)
        return nullptr;
    const QUrl url = resolve(m_path, m_apiBase);
    // Counted before the outcome is known, so a data URL that fails to decode uses up an attempt
    // as well.
    ++m_attempts;
    if (!url.isValid() || url.isEmpty()) {
        qWarning().noquote() << "[useCanvasRender] background image address refused:" << m_path;
        // The same path would be refused again, so the remaining attempts are skipped and the
        // warning appears once per path.
        m_attempts = MAX_ATTEMPTS;
        return nullptr;
    }
    if (url.scheme() == QLatin1String("data")) {
        const QImage decoded = decodeDataUrl(url.toString());
        if (!decoded.isNull()) {
            m_image = decoded;
            return &m_image;
        }
        return nullptr;
    }
    const QString token = sameOrigin(url, m_apiBase) && m_accessToken ? m_accessToken() : QString();
    // Set before fetch(), because a fetcher may answer within the call and the callback clears the
    // flag.
    m_loading = true;
    const quint64 generation = m_generation;
    m_fetcher.fetch(url, token, [this, generation, alive = std::weak_ptr<int>(m_alive)](std::optional<QImage> result) {
        // The lifetime test has to come first: m_generation is read through `this`, which is gone
        // once the weak pointer has expired.
        if (alive.expired() || generation != m_generation)
            return;
        m_loading = false;
        if (result && !result->isNull()) {
            m_image = *result;
            if (onLoaded)
                onLoaded();
        } else if (m_attempts >= MAX_ATTEMPTS) {
            qWarning().noquote() << "[useCanvasRender] 背景图片加载失败" << m_attempts << m_path;
        }
    });
    return m_image.isNull() ? nullptr : &m_image;
}

} // namespace velmora
