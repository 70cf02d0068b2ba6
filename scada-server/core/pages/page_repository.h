#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace velmora::server {

// A page file is addressed by project, folder ("" outside folders) and name.
struct PageKey
{
    QString projectId;
    QString group;
    QString name;
};

struct StoredFile
{
    QByteArray data;
    QByteArray contentType;
};

// Preview pictures sent with a save; applied to the page named `pageName`.
struct PreviewUpload
{
    QString pageName;
    QByteArray preview;
    QByteArray previewSmall;
};

// Everything of one page, for archives.
struct PageBundle
{
    QString group;
    QString name;
    QJsonObject record;
    QByteArray preview;
    QByteArray previewSmall;
    QList<QPair<QString, StoredFile>> resources;
};

struct ImportSummary
{
    int imported = 0;
    int replaced = 0;
    QStringList skipped;
    QJsonObject toJson() const;
};

// The project's page files and folders, with their pictures and resources.
// Every change is one transaction.
class PageRepository
{
public:
    static constexpr qint64 MAX_PICTURE_BYTES = 16 * 1024 * 1024;

    PageRepository(Database &db, Clock clock);

    Outcome<void> requireProject(const QString &projectId);
    Outcome<QJsonArray> groups(const QString &projectId);
    Outcome<void> createGroup(const QString &projectId, const QString &group);
    Outcome<void> deleteGroup(const QString &projectId, const QString &group);
    Outcome<QJsonArray> pages(const QString &projectId, const std::optional<QString> &group);
    Outcome<QJsonObject> outline(const QString &projectId);
    Outcome<QJsonObject> read(const PageKey &key);
    // The stored record as JSON text, exactly as written by save().
    Outcome<QByteArray> readText(const PageKey &key);
    Outcome<QJsonArray> readMany(const QString &projectId, const QString &group, const QStringList &names);
    Outcome<QJsonObject> readAll(const QString &projectId);

    // Writes every record of `records` into `group` (created when new).
    Outcome<void> save(const QString &projectId, const QString &group, const QJsonArray &records,
                       const std::optional<PreviewUpload> &previews = std::nullopt);
    Outcome<void> remove(const PageKey &key);
    Outcome<void> rename(const PageKey &key, const QString &newName);
    Outcome<void> move(const QString &projectId, const QString &name, const QString &fromGroup, const QString &toGroup);
    Outcome<void> setPreviews(const PageKey &key, const QByteArray &preview, const QByteArray &previewSmall);
    Outcome<void> putResource(const PageKey &key, const QString &fileName, const QByteArray &data);
    Outcome<StoredFile> resource(const PageKey &key, const QString &fileName);

    Outcome<QList<PageBundle>> exportBundles(const QString &projectId);
    // Validates every bundle first, then writes all or nothing. With `overwrite`
    // existing pages are replaced; without it they are kept and listed as skipped.
    Outcome<ImportSummary> importBundles(const QString &projectId, const QList<PageBundle> &bundles, bool overwrite);

    static QString pageUrl(const PageKey &key, const QString &fileName);
    // "image/png", "image/jpeg", "image/gif", "image/webp" or empty.
    static QByteArray imageType(const QByteArray &data);

private:
    Outcome<bool> exists(const PageKey &key);
    Outcome<void> writeOne(const QString &projectId, const QString &group, const QJsonObject &record);
    Outcome<void> ensureGroup(const QString &projectId, const QString &group);

    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
