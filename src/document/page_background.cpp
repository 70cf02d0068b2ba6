/*
 * Sorts a page's background image string by its prefix and converts between the bare file name
 * that is stored and the path it is fetched from. resourcePath builds that path for reading,
 * storedForm reduces a path or URL to its last segment for writing, and data and blob URLs pass
 * through both unchanged. dataUrlBytes unpacks a data URL into raw image bytes.
 */
#include "document/page_background.h"

#include <QUrl>

namespace velmora::page_background {
namespace {

QString encoded(const QString &text)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

bool isHttpUrl(const QString &image)
{
    return image.startsWith(u"http://", Qt::CaseInsensitive) || image.startsWith(u"https://", Qt::CaseInsensitive);
}

} // namespace

bool isInlineImage(const QString &image)
{
    return image.startsWith(u"data:", Qt::CaseInsensitive) || image.startsWith(u"blob:", Qt::CaseInsensitive);
}

bool isRelativeFileName(const QString &image)
{
    return !image.isEmpty() && !isInlineImage(image) && !isHttpUrl(image) && !image.startsWith(u'/');
}

QString resourcePath(const QString &image, const QString &projectId, const QString &pageName, const QString &folder)
{
    if (!isRelativeFileName(image))
        return image;
    QString path =
        QStringLiteral("/api/v1/projects/%1/pages/%2/%3").arg(encoded(projectId), encoded(pageName), encoded(image));
    if (!folder.isEmpty())
        path += QStringLiteral("?group=") + encoded(folder);
    return path;
}

QString storedForm(const QString &image)
{
    if (!image.startsWith(u'/') && !isHttpUrl(image))
        return image;
    const QString path = QUrl(image).path();
    const QString segment = path.mid(path.lastIndexOf(u'/') + 1);
    // A URL ending in "/" has no last segment, so it is kept whole instead of being stored as an
    // empty name.
    return segment.isEmpty() ? image : QUrl::fromPercentEncoding(segment.toUtf8());
}

std::optional<QByteArray> dataUrlBytes(const QString &image)
{
    if (!image.startsWith(u"data:", Qt::CaseInsensitive))
        return std::nullopt;
    const qsizetype comma = image.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    // The 5 skips "data:". In "data:image/png;base64,AAAA" the comma is at 21, so the header is
    // the 16 characters "image/png;base64".
    const QString header = image.mid(5, comma - 5);
    const QByteArray payload = image.mid(comma + 1).toLatin1();
    if (header.endsWith(u";base64", Qt::CaseInsensitive)) {
        // Damaged base64 gives no bytes at all, not the part before the error.
        auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(payload);
}

} // namespace velmora::page_background
