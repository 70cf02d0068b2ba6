#pragma once

#include "api/rest/api_catalogue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace velmora {

// What the management view reads from the server, in the shapes it shows.
namespace project_manage {

// The management record: the project's members with the storage members beside
// them (a record nested under `project` is lifted to the top).
QJsonObject manageRecord(const QJsonValue &data);

struct Resource
{
    QString key;
    QString labelKey; // empty: shown by its key
    QString status;
};

struct Diagnosis
{
    QString health; // "healthy", "degraded", anything else unhealthy
    QString dbMode;
    QList<Resource> resources;
    QStringList issues;

    static Diagnosis fromData(const QJsonValue &data);
};

struct RepairResult
{
    QStringList initialized, skipped, warnings;
    static RepairResult fromData(const QJsonValue &data);
};

// "✅" for ok/healthy, "⚠️" for empty/degraded, "❌" for the rest.
QString statusMark(const QString &status);
// A user by display name, else user name, else the id itself; "—" for none.
QString userLabel(const QJsonValue &userId, const QJsonArray &users);

// The export request: nothing (and the refusal key "system.projectManage.exportNoSelection")
// when neither part is chosen. The real-time database is never included.
std::optional<OperationArgs> exportArgs(const QString &projectId, bool includePages, bool includeProjectDb);
QString exportFileName(const QString &projectId, bool pagesOnly);
// The import request of an archive: the whole project or this project's pages, always overwriting.
OperationArgs importArgs(const QString &projectId, bool pagesOnly, const QByteArray &archive, const QString &fileName);

// What an import did, as one line: counts and the names it skipped.
QString importReport(const QJsonValue &data);

} // namespace project_manage

} // namespace velmora
