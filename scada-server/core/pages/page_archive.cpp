/*
 * Turns page bundles into a zip archive and back. write gives each page a numbered directory and
 * records the real names, folders and file paths in manifest.json; read starts from that manifest
 * and looks up its paths in a hash of the unpacked entries, so entries the manifest does not lead
 * to are ignored. The content type of a resource is not stored, so read leaves it empty.
 */
#include "scada-server/core/pages/page_archive.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace velmora::server {

namespace {
const QString FORMAT = QStringLiteral("velmora-pages");
constexpr int VERSION = 1;
} // namespace

QByteArray PageArchive::write(const QList<PageBundle> &bundles, const QJsonObject &project)
{
    ZipWriter zip;
    QJsonArray pages;
    int index = 0;
    for (const PageBundle &b : bundles) {
        // The counter is padded to four digits: the first page gets "pages/0001/", the twelfth
        // "pages/0012/".
        const QString dir = QStringLiteral("pages/%1/").arg(++index, 4, 10, QLatin1Char('0'));
        zip.add(dir + QStringLiteral("page.json"), QJsonDocument(b.record).toJson(QJsonDocument::Indented));
        if (!b.preview.isEmpty())
            zip.add(dir + QStringLiteral("preview.png"), b.preview);
        if (!b.previewSmall.isEmpty())
            zip.add(dir + QStringLiteral("preview_small.png"), b.previewSmall);
        QJsonArray files;
        int fileIndex = 0;
        for (const auto &[fileName, file] : b.resources) {
            // Files are numbered as well, such as "pages/0001/files/1"; the name the page refers
            // to is kept beside the path in the manifest.
            const QString path = dir + QStringLiteral("files/%1").arg(++fileIndex);
            zip.add(path, file.data);
            files.append(QJsonObject{{QStringLiteral("name"), fileName}, {QStringLiteral("path"), path}});
        }
        pages.append(QJsonObject{{QStringLiteral("dir"), dir},
                                 {QStringLiteral("group"), b.group},
                                 {QStringLiteral("name"), b.name},
                                 {QStringLiteral("files"), files}});
    }
    QJsonObject manifest{{QStringLiteral("format"), FORMAT},
                         {QStringLiteral("version"), VERSION},
                         {QStringLiteral("pages"), pages}};
    if (!project.isEmpty())
        manifest.insert(QStringLiteral("project"), project);
    // Comes last because the manifest lists paths that are known only after the loop.
    zip.add(QStringLiteral("manifest.json"), QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    return zip.finish();
}

Result<PageArchive::Contents> PageArchive::read(const QByteArray &zip, const ZipLimits &limits)
{
    using R = Result<Contents>;
    Result<QList<ZipEntry>> entries = readZip(zip, limits);
    if (!entries)
        return R::failure(entries.error());
    // If two entries share a path, the later one replaces the earlier.
    QHash<QString, QByteArray> byPath;
    for (const ZipEntry &e : entries.value())
        byPath.insert(e.path, e.data);
    QJsonParseError parseError;
    const QJsonDocument manifestDoc = QJsonDocument::fromJson(byPath.value(QStringLiteral("manifest.json")),
                                                              &parseError);
    const QJsonObject manifest = manifestDoc.object();
    // A missing manifest.json yields empty bytes, which fail to parse and so end here too.
    if (parseError.error != QJsonParseError::NoError || manifest.value(QStringLiteral("format")).toString() != FORMAT)
        return R::failure(QStringLiteral("The archive is not a page export (manifest.json missing or invalid)"));
    // A missing version reads as 0 and passes; just numbers above VERSION are refused.
    if (manifest.value(QStringLiteral("version")).toInt() > VERSION)
        return R::failure(QStringLiteral("The archive was written by a newer server version"));

    Contents contents;
    contents.project = manifest.value(QStringLiteral("project")).toObject();
    for (const QJsonValue &v : manifest.value(QStringLiteral("pages")).toArray()) {
        const QJsonObject entry = v.toObject();
        const QString dir = entry.value(QStringLiteral("dir")).toString();
        PageBundle b;
        b.group = entry.value(QStringLiteral("group")).toString();
        b.name = entry.value(QStringLiteral("name")).toString();
        const QJsonDocument record = QJsonDocument::fromJson(byPath.value(dir + QStringLiteral("page.json")),
                                                             &parseError);
        if (parseError.error != QJsonParseError::NoError || !record.isObject())
            return R::failure(QStringLiteral("Page \"%1\" in the archive is not valid JSON").arg(b.name.left(128)));
        b.record = record.object();
        // Previews are optional: an absent path yields an empty array, the same value write skips.
        b.preview = byPath.value(dir + QStringLiteral("preview.png"));
        b.previewSmall = byPath.value(dir + QStringLiteral("preview_small.png"));
        for (const QJsonValue &f : entry.value(QStringLiteral("files")).toArray()) {
            const QString path = f.toObject().value(QStringLiteral("path")).toString();
            // Unlike a preview, a listed file must be present, since the empty value of a failed
            // lookup could not be told from an empty file.
            if (!byPath.contains(path))
                return R::failure(QStringLiteral("The archive lacks the file %1").arg(path.left(200)));
            b.resources.append(
                {f.toObject().value(QStringLiteral("name")).toString(), StoredFile{byPath.value(path), {}}});
        }
        contents.bundles.append(std::move(b));
    }
    return contents;
}

} // namespace velmora::server
