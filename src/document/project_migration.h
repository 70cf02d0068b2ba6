#pragma once

#include "document/schema_migration_engine.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace velmora {

// Registered migration steps per graphic type.
using MigrationsByType = QHash<QString, MigrationSteps>;

struct GraphicMigrationResult
{
    QJsonObject data;
    bool migrated = false;
    int fromVersion = 0;
    int toVersion = 0;
};

struct MigrationDetail
{
    QString graphicType;
    QString graphicId;
    int fromVersion = 0;
    int toVersion = 0;
};

struct MigrationReport
{
    int totalGraphics = 0;
    int migratedCount = 0;
    std::vector<MigrationDetail> details;
};

struct ProjectMigrationResult
{
    QJsonObject data;
    MigrationReport report;
};

// Upgrades the graphic records of stored pages and projects to the newest
// schema version their type registered.
class ProjectMigration
{
public:
    // The record's `schemaVersion` (1 when absent) up to the largest `to` of its
    // type's steps. The record is its own property record; the result is the
    // record overlaid with the migrated properties, stamped with the version
    // the steps actually reached (a gap in the steps stops there).
    static GraphicMigrationResult migrateGraphic(const QJsonObject &graphic, const MigrationsByType &migrations);
    // Every graphic of every page's `graphics` and of a top-level `graphics` list.
    static ProjectMigrationResult migrateProject(const QJsonObject &document, const MigrationsByType &migrations);
};

} // namespace velmora
