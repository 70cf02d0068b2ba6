#pragma once

#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

struct PanelSchema;

// One upgrade of a stored property record from schema version `from` to `to`.
struct MigrationStep
{
    int from = 1;
    int to = 2;
    std::function<QJsonObject(const QJsonObject &props)> migrate;
};
using MigrationSteps = std::vector<MigrationStep>;

// Keys that drive a graphic from data and survive a clean-up although no panel field names them.
inline const QStringList DEFAULT_DRIVING_PRESERVE_KEYS{QStringLiteral("stateMap"), QStringLiteral("valueMap"),
                                                       QStringLiteral("dataBind")};

struct MigrationSource
{
    std::optional<int> schemaVersion; // absent counts as 1
    QJsonObject props;
};

struct MigrationCleanOptions
{
    QStringList capabilityPropertyNames;
    std::optional<QStringList> preserveKeys; // absent: DEFAULT_DRIVING_PRESERVE_KEYS
};

// Runs registered steps over a property record, in one ascending pass.
class SchemaMigrationEngine
{
public:
    static constexpr int INITIAL_VERSION = 1;

    // Every step that starts at or below the current version, ends above it and
    // does not pass the target, in list order.
    static QJsonObject migrate(const MigrationSource &source, const MigrationSteps &steps, int targetVersion);
    // Migrates, keeps only the schema's fields, the capability properties and the
    // preserved keys, then fills in missing schema defaults.
    static QJsonObject migrateAndClean(const MigrationSource &source, const MigrationSteps &steps, int targetVersion,
                                       const PanelSchema &schema, const MigrationCleanOptions &options = {});

    // The walk itself; answers the version reached.
    static int runSteps(QJsonObject &props, int currentVersion, const MigrationSteps &steps, int targetVersion);
};

} // namespace velmora
