#pragma once

#include "core/base/result.h"
#include "core/graphics/base_graphic.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace velmora {

using GraphicConstructor = std::function<GraphicPtr(double x, double y, double width, double height)>;
// Upgrades a stored record to the version it is keyed by.
using RecordMigration = std::function<QJsonObject(const QJsonObject &record)>;

// Orders version strings part by part ("0.9.0" < "0.10.0"); parts that are not
// numbers compare as text.
int compareVersions(const QString &a, const QString &b);
struct VersionLess
{
    bool operator()(const QString &a, const QString &b) const { return compareVersions(a, b) < 0; }
};
// Keyed by version, kept in version order.
using MigrationMap = std::map<QString, RecordMigration, VersionLess>;

// One registered graphic type.
struct GraphicTypeInfo
{
    QString type;
    QString name;
    QString category;
    QString version = QStringLiteral("0.0.0");
    QString primaryCategory;
    GraphicConstructor constructor;
    double defaultWidth = 0; // 0: not given, 100 is used
    double defaultHeight = 0;
    QJsonObject defaultProps;
    QJsonObject meta; // graphicMeta: description, features and other descriptive keys
    MigrationMap migrations;
};

// A type entry from a graphic metadata record (type, name, category, version,
// primaryCategory, description, defaultProps, defaultWidth, defaultHeight,
// features); the whole record is kept as the entry's meta.
GraphicTypeInfo graphicTypeFromMeta(const QJsonObject &meta, GraphicConstructor constructor);

template<typename T>
GraphicConstructor constructorFor()
{
    return [](double x, double y, double w, double h) -> GraphicPtr { return std::make_shared<T>(x, y, w, h); };
}

// Type name -> graphic type. Process-wide (instance()); tests build their own.
class GraphicFactory
{
public:
    static GraphicFactory &instance();

    // A later registration under the same type replaces the earlier one and keeps its place.
    void registerGraphic(GraphicTypeInfo info);
    void unregisterGraphic(const QString &type);
    // Entries are shared, so a caller's copy stays valid when the type is re-registered.
    std::shared_ptr<const GraphicTypeInfo> getGraphicInfo(const QString &type) const;
    bool hasGraphic(const QString &type) const;
    std::optional<QString> getGraphicVersion(const QString &type) const;
    // In registration order.
    std::vector<std::shared_ptr<const GraphicTypeInfo>> getGraphicTypes() const;
    void clear();

    // Width or height 0 take the type's default size (100 when it has none).
    // Fails with "Unknown graphic type: <type>".
    Result<GraphicPtr> createGraphic(const QString &type, double x = 0, double y = 0, double width = 0,
                                     double height = 0) const;
    // Re-creates a stored graphic, migrating its record first. A record of an
    // unregistered type becomes an opaque graphic that saves back unchanged.
    // Nested children that had to be left out are described in `problems`.
    Result<GraphicPtr> createGraphicFromJSON(const QJsonObject &record, QStringList *problems = nullptr) const;
    // The same for a nested child, `depth` levels below the top record.
    Result<GraphicPtr> createChildFromJSON(const QJsonObject &record, int depth, const QStringList &ancestorIds,
                                           QStringList *problems = nullptr) const;

    // Applies, in key order, every migration keyed above the record's version
    // and at or below `targetVersion`; each result takes its key as version.
    static QJsonObject applyMigrations(const QJsonObject &record, const MigrationMap &migrations,
                                       const QString &targetVersion);

private:
    Result<GraphicPtr> createRegistered(const GraphicTypeInfo &info, double x, double y, double width,
                                        double height) const;

    QHash<QString, std::shared_ptr<const GraphicTypeInfo>> m_types;
    QStringList m_order;
};

} // namespace velmora
