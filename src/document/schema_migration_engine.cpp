/*
 * Lifts a stored property record to a target schema version and can then cut it down to the names
 * a panel schema knows. migrate() copies the source props and lets runSteps() walk the list once,
 * without sorting it, so steps have to be listed in ascending order.
 */
#include "document/schema_migration_engine.h"

#include "core/graphics/panel_schema.h"

#include <QSet>

namespace velmora {

int SchemaMigrationEngine::runSteps(QJsonObject &props, int currentVersion, const MigrationSteps &steps,
                                    int targetVersion)
{
    int current = currentVersion;
    for (const MigrationStep &step : steps) {
        // With steps 1→2 and 2→3, version 1 and target 2 run only the first and answer 2. Listed
        // as 2→3, 1→2 with target 3, the walk also ends at 2, because 2→3 was passed too early.
        if (current >= step.from && current < step.to && step.to <= targetVersion && step.migrate) {
            props = step.migrate(props);
            current = step.to;
        }
    }
    return current;
}

QJsonObject SchemaMigrationEngine::migrate(const MigrationSource &source, const MigrationSteps &steps,
                                           int targetVersion)
{
    QJsonObject props = source.props;
    runSteps(props, source.schemaVersion.value_or(INITIAL_VERSION), steps, targetVersion);
    return props;
}

QJsonObject SchemaMigrationEngine::migrateAndClean(const MigrationSource &source, const MigrationSteps &steps,
                                                   int targetVersion, const PanelSchema &schema,
                                                   const MigrationCleanOptions &options)
{
    const QJsonObject migrated = migrate(source, steps, targetVersion);
    QSet<QString> kept;
    for (const PanelField &field : schema.fields)
        kept.insert(field.name);
    for (const QString &name : options.capabilityPropertyNames)
        kept.insert(name);
    // A given list replaces the defaults, so an empty one preserves none of them.
    for (const QString &key : options.preserveKeys.value_or(DEFAULT_DRIVING_PRESERVE_KEYS))
        kept.insert(key);

    QJsonObject cleaned;
    for (auto it = migrated.begin(); it != migrated.end(); ++it)
        if (kept.contains(it.key()))
            cleaned.insert(it.key(), it.value());
    // Defaults come after the filter and test for the key alone, so a stored null is kept.
    for (const PanelField &field : schema.fields)
        if (!cleaned.contains(field.name) && field.defaultValue)
            cleaned.insert(field.name, *field.defaultValue);
    return cleaned;
}

} // namespace velmora
