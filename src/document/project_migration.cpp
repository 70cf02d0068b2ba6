/*
 * Walks the graphic lists of a stored document and brings each record up to the newest version
 * registered for its type. migrateProject visits the lists, migrateList goes through one of them
 * and counts into a shared report, and migrateGraphic upgrades a single record. The input document
 * is not modified; changed copies are returned.
 */
#include "document/project_migration.h"

#include <QJsonArray>

#include <algorithm>

namespace velmora {
namespace {

const QString SCHEMA_VERSION = QStringLiteral("schemaVersion");
const QString GRAPHICS = QStringLiteral("graphics");

QJsonArray migrateList(const QJsonArray &graphics, const MigrationsByType &migrations, MigrationReport &report)
{
    QJsonArray out;
    for (const QJsonValue &value : graphics) {
        // Entries that are not objects stay in place uncounted, so the list keeps its length and
        // order.
        if (!value.isObject()) {
            out.append(value);
            continue;
        }
        ++report.totalGraphics;
        const GraphicMigrationResult result = ProjectMigration::migrateGraphic(value.toObject(), migrations);
        if (result.migrated) {
            ++report.migratedCount;
            report.details.push_back({result.data.value(u"type").toString(), result.data.value(u"id").toString(),
                                      result.fromVersion, result.toVersion});
        }
        out.append(result.data);
    }
    return out;
}

} // namespace

GraphicMigrationResult ProjectMigration::migrateGraphic(const QJsonObject &graphic, const MigrationsByType &migrations)
{
    const auto steps = migrations.constFind(graphic.value(u"type").toString());
    if (steps == migrations.constEnd() || steps->empty())
        return {graphic, false, 0, 0};
    const int current = graphic.value(SCHEMA_VERSION).toInt(SchemaMigrationEngine::INITIAL_VERSION);
    // The steps need not be sorted by version: with steps ending at 3, 5 and 2 the target is 5.
    const int target =
        std::max_element(steps->begin(), steps->end(), [](const MigrationStep &a, const MigrationStep &b) {
            return a.to < b.to;
        })->to;
    // Records already at the target, or newer than it, are returned as they came.
    if (current >= target)
        return {graphic, false, current, current};

    QJsonObject props = graphic;
    const int reached = SchemaMigrationEngine::runSteps(props, current, *steps, target);
    if (reached == current)
        return {graphic, false, current, current};
    QJsonObject data = graphic;
    // Migrated keys replace or join those of the record, and keys missing from props stay as they
    // were.
    for (auto it = props.begin(); it != props.end(); ++it)
        data.insert(it.key(), it.value());
    // Stamped after the overlay, because props may still carry the old version number.
    data.insert(SCHEMA_VERSION, reached);
    return {data, true, current, reached};
}

ProjectMigrationResult ProjectMigration::migrateProject(const QJsonObject &document, const MigrationsByType &migrations)
{
    ProjectMigrationResult result{document, {}};
    QJsonArray pages;
    for (const QJsonValue &value : document.value(u"pages").toArray()) {
        QJsonObject page = value.toObject();
        if (value.isObject() && page.value(GRAPHICS).isArray())
            page.insert(GRAPHICS, migrateList(page.value(GRAPHICS).toArray(), migrations, result.report));
        pages.append(value.isObject() ? QJsonValue(page) : value);
    }
    // Without this check a document that has no "pages" would gain an empty list.
    if (document.contains(u"pages"))
        result.data.insert(QStringLiteral("pages"), pages);
    if (document.value(GRAPHICS).isArray())
        result.data.insert(GRAPHICS, migrateList(document.value(GRAPHICS).toArray(), migrations, result.report));
    return result;
}

} // namespace velmora
