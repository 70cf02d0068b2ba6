/*
 * Answers GET and HEAD requests under a URL prefix with files from one folder. serve() decodes the
 * path piece by piece, looks for links at each level and compares canonical paths before it opens
 * anything, so those steps must stay in that order. It counts on handles() having accepted the
 * path first, because it cuts the prefix off by length alone. ensureLayout() seeds the folder with
 * two starter files, and nothing is cached between requests.
 */
#include "scada-server/core/plugins/plugin_directory.h"

#include "scada-server/core/api/api_reply.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora::server {

namespace {
// Goes by the text after the last dot, in lower case: "Icon.PNG" gives image/png and "a.min.js"
// gives text/javascript. Unknown suffixes fall through to plain binary data.
QByteArray contentTypeFor(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("json"))
        return "application/json; charset=utf-8";
    if (suffix == QLatin1String("mjs") || suffix == QLatin1String("js"))
        return "text/javascript; charset=utf-8";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("webp"))
        return "image/webp";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("css"))
        return "text/css; charset=utf-8";
    return "application/octet-stream";
}

void writeIfMissing(const QString &path, const QByteArray &content)
{
    if (QFileInfo::exists(path))
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a reader does not
    // meet a half-written registry.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
        file.commit();
    }
}
} // namespace

PluginDirectory::PluginDirectory(QString root, QByteArray urlPrefix) :
    m_root(std::move(root)),
    m_prefix(std::move(urlPrefix))
{
}

bool PluginDirectory::handles(const QByteArray &rawPath) const
{
    // The added slash keeps a sibling such as "/plugins-old" from matching "/plugins".
    return rawPath == m_prefix || rawPath.startsWith(QByteArray(m_prefix + '/'));
}

void PluginDirectory::ensureLayout() const
{
    QDir().mkpath(m_root);
    writeIfMissing(m_root + QStringLiteral("/registry.json"), "{\n  \"entries\": []\n}\n");
    writeIfMissing(m_root + QStringLiteral("/plugin-overrides.json"),
                   "{\n  \"categories\": {},\n  \"entries\": {}\n}\n");
}

HttpResponse PluginDirectory::serve(const HttpRequest &request) const
{
    const ApiError notFound = ApiError::notFound(QStringLiteral("Plug-in file"));
    if (request.method != "GET" && request.method != "HEAD")
        return ApiError{405,
                        QStringLiteral("METHOD_NOT_ALLOWED"),
                        QStringLiteral("The plug-in directory is read-only"),
                        {}}
            .toResponse();
    QStringList parts;
    // Split first and decode after: "a%2Fb" stays one piece, becomes "a/b" and is caught by the
    // check below. Decoding first would turn it into two ordinary pieces.
    for (const QByteArray &raw : request.rawPath.mid(m_prefix.size()).split('/')) {
        if (raw.isEmpty())
            continue;
        const QString part = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('/'))
            || part.contains(QLatin1Char('\\')) || part.contains(QChar(0)) || part.startsWith(QLatin1Char('.')))
            return ApiError::badRequest(QStringLiteral("Invalid plug-in path")).toResponse();
        parts.append(part);
    }
    if (parts.isEmpty())
        return notFound.toResponse();
    // Refuse links at every level, so nothing outside the folder can be reached.
    QString path = m_root;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isSymLink())
            return notFound.toResponse();
    }
    const QFileInfo info(path);
    // canonicalFilePath() is empty when the folder does not exist. Without the isEmpty() test the
    // prefix would shrink to "/", which every absolute Unix path starts with.
    const QString root = QFileInfo(m_root).canonicalFilePath();
    if (!info.isFile() || root.isEmpty() || !info.canonicalFilePath().startsWith(root + QLatin1Char('/')))
        return notFound.toResponse();
    // Tested before reading because readAll() loads the whole file into memory. A file of exactly
    // the limit is still served.
    if (info.size() > MAX_FILE_BYTES)
        return ApiError{413, QStringLiteral("BAD_REQUEST"), QStringLiteral("Plug-in file is too large"), {}}
            .toResponse();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return notFound.toResponse();
    HttpResponse response = HttpResponse::bytes(200, file.readAll(), contentTypeFor(path));
    response.setHeader("Cache-Control", "no-cache");
    response.setHeader("X-Content-Type-Options", "nosniff");
    return response;
}

} // namespace velmora::server
