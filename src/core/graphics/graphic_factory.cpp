/*
 * Keeps the table of graphic types and makes graphics either from a type name and box or from a
 * stored JSON record. For a record, control passes through the depth and cycle checks, migration
 * to the registered version, construction, and finally loadRecord, which receives this factory,
 * the depth and the ancestor ids. A type that can't be constructed gives an opaque graphic instead
 * of a failure. The type table and the order list must change together, since listing the types
 * looks up each ordered name in the table.
 */
#include "core/graphics/graphic_factory.h"

#include "core/graphics/opaque_graphic.h"

#include <algorithm>

namespace velmora {

namespace {
const QString kNaiveButton = QStringLiteral("naive-button");
const QString kElButton = QStringLiteral("el-button");
const QString kButton = QStringLiteral("button");
const QString kDefaultVersion = QStringLiteral("0.0.0");

// The top-level id wins and config.id is the fallback; the result is empty when neither is a
// non-empty string.
QString recordId(const QJsonObject &record)
{
    const QString id = record.value(QLatin1String("id")).toString();
    return id.isEmpty() ? record.value(QLatin1String("config")).toObject().value(QLatin1String("id")).toString() : id;
}

struct ConstructionBox
{
    double x = 0, y = 0, width = 0, height = 0;
};

// Tries config.geometry, then geometry, then the record itself. The first non-empty object is used
// whole, without mixing: with config.geometry {"x": 10} and a top-level width of 50, the box gets
// x 10 and width 0, which createRegistered then turns into a default size.
ConstructionBox constructionBox(const QJsonObject &record)
{
    QJsonObject source = record.value(QLatin1String("config")).toObject().value(QLatin1String("geometry")).toObject();
    if (source.isEmpty())
        source = record.value(QLatin1String("geometry")).toObject();
    if (source.isEmpty())
        source = record;
    return {source.value(QLatin1String("x")).toDouble(0), source.value(QLatin1String("y")).toDouble(0),
            source.value(QLatin1String("width")).toDouble(0), source.value(QLatin1String("height")).toDouble(0)};
}
} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // A missing part counts as 0, so "1.2" equals "1.2.0" and comes before "1.2.1".
        const QString l = i < left.size() ? left[i] : QStringLiteral("0");
        const QString r = i < right.size() ? right[i] : QStringLiteral("0");
        bool lNumber = false, rNumber = false;
        const qulonglong ln = l.toULongLong(&lNumber);
        const qulonglong rn = r.toULongLong(&rNumber);
        // Numbers are compared only when both parts parse: "10" is above "9" here, though as text
        // it would be below.
        if (lNumber && rNumber) {
            if (ln != rn)
                return ln < rn ? -1 : 1;
        } else if (const int text = QString::compare(l, r); text != 0) {
            return text < 0 ? -1 : 1;
        }
    }
    return 0;
}

// Migrations are not read from the metadata; a caller that has some must add them to the returned
// entry before registering it, because registered entries are const.
GraphicTypeInfo graphicTypeFromMeta(const QJsonObject &meta, GraphicConstructor constructor)
{
    GraphicTypeInfo info;
    info.type = meta.value(QLatin1String("type")).toString();
    // The display name falls back to the type, which is why the type is read first.
    info.name = meta.value(QLatin1String("name")).toString(info.type);
    info.category = meta.value(QLatin1String("category")).toString();
    info.version = meta.value(QLatin1String("version")).toString(kDefaultVersion);
    info.primaryCategory = meta.value(QLatin1String("primaryCategory")).toString();
    info.defaultWidth = meta.value(QLatin1String("defaultWidth")).toDouble(0);
    info.defaultHeight = meta.value(QLatin1String("defaultHeight")).toDouble(0);
    info.defaultProps = meta.value(QLatin1String("defaultProps")).toObject();
    info.meta = meta;
    info.constructor = std::move(constructor);
    return info;
}

GraphicFactory &GraphicFactory::instance()
{
    static GraphicFactory factory;
    return factory;
}

void GraphicFactory::registerGraphic(GraphicTypeInfo info)
{
    if (info.version.isEmpty())
        info.version = kDefaultVersion;
    // Only a new type is appended, so replacing an entry neither moves it nor lists it twice.
    if (!m_types.contains(info.type))
        m_order.append(info.type);
    // Copied because `info` is moved into the shared entry, after which info.type can no longer
    // serve as the key.
    const QString type = info.type;
    m_types.insert(type, std::make_shared<const GraphicTypeInfo>(std::move(info)));
}

void GraphicFactory::unregisterGraphic(const QString &type)
{
    if (m_types.remove(type))
        m_order.removeAll(type);
}

std::shared_ptr<const GraphicTypeInfo> GraphicFactory::getGraphicInfo(const QString &type) const
{
    return m_types.value(type);
}

bool GraphicFactory::hasGraphic(const QString &type) const
{
    return m_types.contains(type);
}

std::optional<QString> GraphicFactory::getGraphicVersion(const QString &type) const
{
    const auto info = getGraphicInfo(type);
    if (!info)
        return std::nullopt;
    return info->version;
}

std::vector<std::shared_ptr<const GraphicTypeInfo>> GraphicFactory::getGraphicTypes() const
{
    std::vector<std::shared_ptr<const GraphicTypeInfo>> out;
    out.reserve(m_order.size());
    for (const QString &type : m_order)
        out.push_back(m_types.value(type));
    return out;
}

void GraphicFactory::clear()
{
    m_types.clear();
    m_order.clear();
}

Result<GraphicPtr> GraphicFactory::createRegistered(const GraphicTypeInfo &info, double x, double y, double width,
                                                    double height) const
{
    if (!info.constructor)
        return Result<GraphicPtr>::failure(QLatin1String("Graphic type has no constructor: ") + info.type);
    // A width of 0 with a default of 240 gives 240, and with no positive default gives 100; a
    // non-zero width is used as given. Height works the same way on its own.
    const double w = width != 0 ? width : (info.defaultWidth > 0 ? info.defaultWidth : 100);
    const double h = height != 0 ? height : (info.defaultHeight > 0 ? info.defaultHeight : 100);
    GraphicPtr graphic = info.constructor(x, y, w, h);
    if (!graphic)
        return Result<GraphicPtr>::failure(QLatin1String("Graphic type failed to construct: ") + info.type);
    graphic->setVersion(info.version);
    // Category "chart" and component "Bar" become "chart-Bar", the same form
    // GraphicComponentRegistry::componentKey builds. Without a category the name stays as the
    // constructor set it.
    if (!info.category.isEmpty() && !graphic->componentName().isEmpty())
        graphic->setComponentName(info.category + QLatin1Char('-') + graphic->componentName());
    return graphic;
}

Result<GraphicPtr> GraphicFactory::createGraphic(const QString &type, double x, double y, double width,
                                                 double height) const
{
    if (const auto info = getGraphicInfo(type))
        return createRegistered(*info, x, y, width, height);
    // Both button variants are built from the registered "button" type; if that is not registered,
    // they fail as unknown types.
    const auto button = getGraphicInfo(kButton);
    if (button && type == kNaiveButton) {
        Result<GraphicPtr> created = createRegistered(*button, x, y, width, height);
        if (!created)
            return created;
        GraphicPtr graphic = created.value();
        graphic->setType(kNaiveButton);
        graphic->setComponentName(QStringLiteral("NaiveButton"));
        // Starts from the props the button already has, so keys not set below are carried along in
        // the object written back.
        QJsonObject props = graphic->config().value(QLatin1String("customProps")).toObject();
        props.insert(QStringLiteral("text"), QStringLiteral("Naive Button"));
        props.insert(QStringLiteral("type"), QStringLiteral("primary"));
        props.insert(QStringLiteral("size"), QStringLiteral("medium"));
        for (const char *flag : {"round", "circle", "disabled", "loading"})
            props.insert(QLatin1String(flag), false);
        graphic->setProperty(QStringLiteral("config.customProps"), props);
        return graphic;
    }
    if (button && type == kElButton) {
        Result<GraphicPtr> created = createRegistered(*button, x, y, width, height);
        if (created)
            created.value()->setType(kElButton);
        return created;
    }
    return Result<GraphicPtr>::failure(QLatin1String("Unknown graphic type: ") + type);
}

QJsonObject GraphicFactory::applyMigrations(const QJsonObject &record, const MigrationMap &migrations,
                                            const QString &targetVersion)
{
    // Fixed before the loop, so the version written after each step doesn't affect which
    // migrations are chosen. A record without a version starts at 0.0.0 and gets every usable step
    // up to the target.
    const QString startVersion = record.value(QLatin1String("version")).toString(kDefaultVersion);
    QJsonObject current = record;
    for (const auto &[key, migrate] : migrations) {
        // From 1.0.0 to target 1.2.0, with keys 1.0.0, 1.1.0, 1.2.0 and 2.0.0, just 1.1.0 and
        // 1.2.0 run. Entries with an empty function are skipped and leave no version mark.
        if (compareVersions(key, startVersion) <= 0 || compareVersions(key, targetVersion) > 0 || !migrate)
            continue;
        current = migrate(current);
        // Written after the migration, so the key replaces whatever version the migration
        // returned.
        current.insert(QStringLiteral("version"), key);
    }
    return current;
}

Result<GraphicPtr> GraphicFactory::createGraphicFromJSON(const QJsonObject &record, QStringList *problems) const
{
    return createChildFromJSON(record, 0, {}, problems);
}

Result<GraphicPtr> GraphicFactory::createChildFromJSON(const QJsonObject &record, int depth,
                                                       const QStringList &ancestorIds, QStringList *problems) const
{
    // The top record has depth 0, so a child at exactly MAX_CHILD_DEPTH is accepted and the next
    // level fails.
    if (depth > BaseGraphic::MAX_CHILD_DEPTH) {
        return Result<GraphicPtr>::failure(QLatin1String("Children nested deeper than ")
                                           + QString::number(BaseGraphic::MAX_CHILD_DEPTH) + QLatin1String(" levels"));
    }
    const QString id = recordId(record);
    // Only the chain of ancestors is checked, so siblings may share an id; a record without an id
    // skips the check.
    if (!id.isEmpty() && ancestorIds.contains(id))
        return Result<GraphicPtr>::failure(QLatin1String("Graphic contains itself as a child: ") + id);
    QString type = record.value(QLatin1String("type")).toString();
    if (type.isEmpty())
        type = record.value(QLatin1String("config")).toObject().value(QLatin1String("type")).toString();
    if (type.isEmpty())
        return Result<GraphicPtr>::failure(QStringLiteral("Graphic record has no type"));

    QJsonObject upgraded = record;
    const auto info = getGraphicInfo(type);
    // A type at 0.0.0 or without migrations loads its record as stored. The record's raw version
    // is compared, so a missing one differs and starts the upgrade.
    if (info && info->version != kDefaultVersion && !info->migrations.empty()
        && record.value(QLatin1String("version")).toString() != info->version) {
        upgraded = applyMigrations(record, info->migrations, info->version);
    }

    // Read from the upgraded record, since a migration may have moved or changed the geometry.
    const ConstructionBox box = constructionBox(upgraded);
    // The type was looked up above; only unregistered types need createGraphic's fallbacks.
    Result<GraphicPtr> created = info ? createRegistered(*info, box.x, box.y, box.width, box.height)
                                      : createGraphic(type, box.x, box.y, box.width, box.height);
    // Also reached when a registered type has no constructor or its constructor returns null.
    if (!created) {
        // Kept as an opaque record so that saving never deletes a graphic whose plug-in is missing.
        created = GraphicPtr(std::make_shared<OpaqueGraphic>(type, box.x, box.y, box.width, box.height));
    }
    GraphicPtr graphic = created.takeValue();
    const Status loaded = graphic->loadRecord(upgraded, *this, depth, ancestorIds);
    // Comes after loadRecord, so these two values are the last ones written, whatever the load
    // set.
    if (type == kNaiveButton) {
        graphic->setType(kNaiveButton);
        graphic->setProps(QStringLiteral("componentName"), QStringLiteral("NaiveButton"));
    }
    // A failed load does not fail the call: the graphic is still returned, and the error is
    // reported only if the caller passed a list.
    if (!loaded && problems)
        problems->append(loaded.error());
    return graphic;
}

} // namespace velmora
