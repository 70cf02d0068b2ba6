#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QJsonObject>

namespace velmora::server {

struct ProjectQuery
{
    int page = 1;
    int pageSize = 20;
    QString keyword;
    bool includeDisabled = false;
};

// Projects: the record the console edits, its cover image and the default project.
class ProjectRepository
{
public:
    static constexpr qint64 MAX_IMAGE_BYTES = 8 * 1024 * 1024;

    ProjectRepository(Database &db, Clock clock);

    Outcome<QJsonObject> get(const QString &projectId);
    Outcome<QPair<QJsonArray, qint64>> list(const ProjectQuery &query);
    // `projectId` in the body is optional; one is generated from the time when absent.
    Outcome<QJsonObject> create(const QJsonObject &body);
    // Members in `body` replace the stored ones. `config` is merged into the stored config
    // (objects member by member, null removes a member) unless it is to be replaced whole,
    // as an import that overwrites a project does.
    enum class Config { Merge, Replace };
    Outcome<QJsonObject> update(const QString &projectId, const QJsonObject &body, Config config = Config::Merge);
    Outcome<void> remove(const QString &projectId);
    Outcome<void> setImage(const QString &projectId, const QByteArray &image);
    Outcome<QPair<QByteArray, QByteArray>> image(const QString &projectId); // data, content type
    // System-wide counts; the device figures come from the device store.
    Outcome<QJsonObject> overview(qint64 databaseBytes, const QJsonObject &deviceStats);

    QJsonValue defaultProject();
    Outcome<void> setDefaultProject(const QString &projectId);
    Outcome<void> clearDefaultProject();

private:
    QJsonObject toJson(const class QSqlQuery &q) const;

    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
