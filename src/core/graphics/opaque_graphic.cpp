#include "core/graphics/opaque_graphic.h"

namespace velmora {

OpaqueGraphic::OpaqueGraphic(const QString &type, double x, double y, double width, double height) :
    BaseGraphic(type, x, y, width, height)
{
}

Status OpaqueGraphic::loadRecord(const QJsonObject &record, const GraphicFactory &factory, int depth,
                                 const QStringList &ancestorIds)
{
    m_record = record;
    const Status loaded = BaseGraphic::loadRecord(record, factory, depth, ancestorIds);
    m_loadedConfig = config();
    m_loadedVersion = propertyVersion();
    return loaded;
}

QJsonObject OpaqueGraphic::toJSON() const
{
    if (m_record.isEmpty())
        return BaseGraphic::toJSON();
    if (propertyVersion() == m_loadedVersion)
        return m_record;
    // Edited: only the members that changed since loading are written over the kept
    // record, which keeps every member this client does not understand and adds no
    // defaults the record never had.
    const QJsonObject edited = BaseGraphic::toJSON();
    QJsonObject out = m_record;
    QJsonObject config = m_record.value(QLatin1String("config")).toObject();
    const QJsonObject editedConfig = edited.value(QLatin1String("config")).toObject();
    const QJsonObject loadedConfig = recordedConfigMembers(m_loadedConfig);
    static const QStringList movedIntoConfig = {QStringLiteral("events"), QStringLiteral("dataSource"),
                                                QStringLiteral("animation"), QStringLiteral("children")};
    for (auto it = editedConfig.constBegin(); it != editedConfig.constEnd(); ++it) {
        if (loadedConfig.value(it.key()) != it.value() || movedIntoConfig.contains(it.key()))
            config.insert(it.key(), it.value());
    }
    if (!editedConfig.contains(QLatin1String("children")))
        config.remove(QStringLiteral("children"));
    // Older records keep these at the top level, where they would win over the edited copies.
    for (const char *key : {"events", "dataSource", "animation", "children"})
        out.remove(QLatin1String(key));
    out.insert(QStringLiteral("id"), edited.value(QLatin1String("id")));
    out.insert(QStringLiteral("type"), edited.value(QLatin1String("type")));
    out.insert(QStringLiteral("config"), config);
    return out;
}

} // namespace velmora
