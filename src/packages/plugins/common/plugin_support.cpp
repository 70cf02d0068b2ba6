/*
 * Builds the complete definition of a built-in type from its TypeSetup. makeDefinition describes
 * the type and its properties as a JSON descriptor, derives the panel schema from that, and
 * derives the default properties from the schema, so the three steps must run in this order.
 * Message keys are formed from the plug-in key, and the locale tables must use the same structure
 * for a label to be found. Labels are translated when asked for, through a lookup shared by the
 * whole process that setMessageLookup replaces.
 */
#include "packages/plugins/common/plugin_support.h"

#include "core/graphics/plugin_categories.h"
#include "core/graphics/theme_property.h"

#include <QJsonDocument>

namespace velmora::plugins {
namespace {

// A function-local static is built on first use, so the lookup can be set or read during start-up
// whatever the order in which other statics are initialised.
MessageLookup &lookupSlot()
{
    static MessageLookup lookup;
    return lookup;
}

// Only "enum" needs a different editor name; other kinds serve as their own field type.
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
    // The keys follow the layout of the locale tables: group "frame" of "trendChart" gets
    // "trendChart.groups.frame".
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
    // Entries under "ui" are merged one by one over the values derived above, so a property can
    // replace just its field type and keep its label and group. Other entries go on the property
    // itself and can replace its basic members in the same way.
    for (auto it = entry.extra.constBegin(); it != entry.extra.constEnd(); ++it) {
        if (it.key() == QLatin1String("ui")) {
            const QJsonObject overrides = it.value().toObject();
            for (auto u = overrides.constBegin(); u != overrides.constEnd(); ++u)
                ui.insert(u.key(), u.value());
        } else {
            property.insert(it.key(), it.value());
        }
    }
    // Colours may be driven by every source listed here unless the property states its own
    // drivableBy in extra. The check must therefore come after the loop that copies extra.
    if (entry.kind == QLatin1String("color") && !property.contains(QLatin1String("drivableBy")))
        property.insert(QStringLiteral("drivableBy"),
                        QJsonObject{{"data", true}, {"script", true}, {"ai", true}, {"theme", true}});
    // Inserted last because a QJsonObject is stored by value: later changes to the local ui would
    // not reach the property.
    property.insert(QStringLiteral("ui"), ui);
    return property;
}

QJsonObject describeType(const QString &type, const QString &category, const QString &pluginKey,
                         const std::vector<PropertySpec> &properties)
{
    QJsonArray list;
    if (category == QLatin1String("system"))
        list.append(createThemeProperty());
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

// After a parse error the document is null and its object empty, so the type still loads, with a
// warning in the log and without its own messages.
QJsonObject localeTable(const char *json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << "[plugins] bad locale table:" << error.errorString();
    return doc.object();
}

std::vector<PropertySpec> tagFieldProperties()
{
    std::vector<PropertySpec> fields;
    for (const char *name : {"projectId", "deviceId", "deviceCode", "deviceName", "tagId", "tagName"})
        fields.push_back({QLatin1String(name), "text", "", "binding"});
    // Kept out of the loop because its default is "float", while the other fields start empty.
    fields.push_back({"dataType", "text", "float", "binding"});
    return fields;
}

QJsonObject tagFieldLabels(const QString &locale)
{
    static const QJsonObject en = localeTable(R"~({"properties": {"projectId": "Project", "deviceId": "Device id",
        "deviceCode": "Device code", "deviceName": "Device", "tagId": "Tag id", "tagName": "Tag", "dataType": "Data type"},
        "groups": {"binding": "Tag binding"}})~");
    static const QJsonObject zh = localeTable(R"~({"properties": {"projectId": "项目", "deviceId": "设备ID",
        "deviceCode": "设备编码", "deviceName": "设备", "tagId": "变量ID", "tagName": "变量", "dataType": "数据类型"},
        "groups": {"binding": "变量绑定"}})~");
    return locale == QLatin1String("zh-CN") ? zh : en;
}

// The table is keyed by plug-in key first, but shared starts directly at "properties" or "groups",
// so the merge happens one level down. Entries already present win, so with repeated calls the
// earlier shared labels take precedence over later ones. If the type has "title": "Heading", a
// shared "Title" is ignored.
QJsonObject withSharedLabels(QJsonObject table, const QString &pluginKey, const QJsonObject &shared)
{
    QJsonObject own = table.value(pluginKey).toObject();
    for (auto member = shared.constBegin(); member != shared.constEnd(); ++member) {
        QJsonObject merged = own.value(member.key()).toObject();
        const QJsonObject add = member.value().toObject();
        for (auto it = add.constBegin(); it != add.constEnd(); ++it)
            if (!merged.contains(it.key()))
                merged.insert(it.key(), it.value());
        own.insert(member.key(), merged);
    }
    // The values read above are copies, so the merged object has to be written back.
    table.insert(pluginKey, own);
    return table;
}

PluginDefinition makeDefinition(const TypeSetup &setup)
{
    PluginDefinition d;
    d.type = setup.type;
    d.category = setup.category;
    d.version = QString::fromLatin1(BUILTIN_VERSION);
    const QString labelKey = setup.pluginKey + QStringLiteral(".label");
    // The label shown when no translation is found is the type's English one, or the type name if
    // the table has no label.
    const QString fallback =
        setup.enUS.value(setup.pluginKey).toObject().value(QLatin1String("label")).toString(setup.type);
    // The key and fallback are captured by value because the label is called long after setup is
    // gone. The lookup runs on each call, so a change of lookup or language there shows without
    // rebuilding the definition.
    d.label = [labelKey, fallback] { return message(labelKey, fallback); };
    d.graphic = setup.constructor;
    d.capabilityDescriptor = describeType(setup.type, setup.category, setup.pluginKey, setup.properties);
    d.schema = toPanelSchema(d.capabilityDescriptor);
    d.locales.insert(QStringLiteral("en-US"), setup.enUS);
    d.locales.insert(QStringLiteral("zh-CN"), setup.zhCN);
    d.defaultWidth = setup.defaultWidth;
    d.defaultHeight = setup.defaultHeight;
    d.primaryCategory = primaryCategoryOf(setup.category);
    d.defaultProps = buildDefaultsFromSchema(d.schema);
    return d;
}

} // namespace velmora::plugins
