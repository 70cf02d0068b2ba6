#include "packages/plugins/common/plugin_support.h"

#include <QJsonDocument>

namespace velmora::plugins {
namespace {

MessageLookup &lookupSlot()
{
    static MessageLookup lookup;
    return lookup;
}

QString uiTypeFor(const QString &kind)
{
    if (kind == QLatin1String("enum"))
        return QStringLiteral("select");
    if (kind == QLatin1String("image"))
        return QStringLiteral("image");
    return kind;
}

} // namespace

QJsonObject describeProperty(const QString &pluginKey, const PropertySpec &entry)
{
    QJsonObject ui{{"type", uiTypeFor(entry.kind)},
                   {"label", entry.name},
                   {"group", entry.group},
                   {"groupKey", QString(pluginKey + QStringLiteral(".groups.") + entry.group)}};
    if (!entry.options.isEmpty()) {
        QJsonArray options;
        for (const QString &value : entry.options)
            options.append(QJsonObject{{"value", value},
                                       {"label", value},
                                       {"labelKey", QString(pluginKey + QStringLiteral(".options.") + value)}});
        ui.insert(QStringLiteral("options"), options);
    }
    QJsonObject property{{"name", entry.name},
                         {"kind", entry.kind},
                         {"labelKey", QString(pluginKey + QStringLiteral(".properties.") + entry.name)},
                         {"defaultValue", entry.defaultValue}};
    for (auto it = entry.extra.constBegin(); it != entry.extra.constEnd(); ++it) {
        if (it.key() == QLatin1String("ui")) {
            const QJsonObject overrides = it.value().toObject();
            for (auto u = overrides.constBegin(); u != overrides.constEnd(); ++u)
                ui.insert(u.key(), u.value());
        } else {
            property.insert(it.key(), it.value());
        }
    }
    if (entry.kind == QLatin1String("color") && !property.contains(QLatin1String("drivableBy")))
        property.insert(QStringLiteral("drivableBy"),
                        QJsonObject{{"data", true}, {"script", true}, {"ai", true}, {"theme", true}});
    property.insert(QStringLiteral("ui"), ui);
    return property;
}

QJsonObject describeType(const QString &type, const QString &category, const QString &pluginKey,
                         const std::vector<PropertySpec> &properties)
{
    QJsonArray list;
    for (const PropertySpec &entry : properties)
        list.append(describeProperty(pluginKey, entry));
    return QJsonObject{
        {"type", type},
        {"category", category},
        {"displayNameKey", QString(pluginKey + QStringLiteral(".label"))},
        {"panel", QJsonObject{{"nameKey", QString(pluginKey + QStringLiteral(".panelTitle"))},
                              {"layout", "grid"},
                              {"columns", 2},
                              {"propsPath", "customProps"}}},
        {"properties", list},
    };
}

void setMessageLookup(MessageLookup lookup)
{
    lookupSlot() = std::move(lookup);
}

QString message(const QString &key, const QString &fallback)
{
    return translatedOr(lookupSlot(), key, fallback);
}

QJsonObject localeTable(const char *json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << "[plugins] bad locale table:" << error.errorString();
    return doc.object();
}

PluginDefinition makeDefinition(const TypeSetup &setup)
{
    PluginDefinition d;
    d.type = setup.type;
    d.category = setup.category;
    d.version = QString::fromLatin1(BUILTIN_VERSION);
    const QString labelKey = setup.pluginKey + QStringLiteral(".label");
    const QString fallback =
        setup.enUS.value(setup.pluginKey).toObject().value(QLatin1String("label")).toString(setup.type);
    d.label = [labelKey, fallback] { return message(labelKey, fallback); };
    d.graphic = setup.constructor;
    d.capabilityDescriptor = describeType(setup.type, setup.category, setup.pluginKey, setup.properties);
    d.schema = toPanelSchema(d.capabilityDescriptor);
    d.locales.insert(QStringLiteral("en-US"), setup.enUS);
    d.locales.insert(QStringLiteral("zh-CN"), setup.zhCN);
    d.defaultWidth = setup.defaultWidth;
    d.defaultHeight = setup.defaultHeight;
    d.primaryCategory = QStringLiteral("general");
    d.defaultProps = buildDefaultsFromSchema(d.schema);
    return d;
}

} // namespace velmora::plugins
