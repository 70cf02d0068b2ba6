/*
 * Turns a base64 image data URL into a QImage, returning a null image when the prefix, comma or
 * base64 marker is absent.
 */
#include "core/draw/image_fetcher.h"

namespace velmora {

QImage decodeDataUrl(const QString &url)
{
    if (!url.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
        return {};
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0 || !url.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
        return {};
    return QImage::fromData(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()));
}

} // namespace velmora
