/*
 * Converts a binding between its JSON form and a BindingRecord, and lists the property paths a
 * binding can be pointed at. Reading fills gaps with defaults, so a partial record becomes a
 * complete one, and writing leaves out the optional texts that are empty. Both directions share
 * one set of validation defaults, which keeps the written shape the same for records that were
 * read and records built in code.
 */
#include "core/graphics/binding_record.h"

#include "core/graphics/panel_schema.h"

namespace velmora {
namespace {

QJsonObject defaultValidation()
{
    return {{QStringLiteral("required"), false},       {QStringLiteral("min"), QJsonValue::Null},
            {QStringLiteral("max"), QJsonValue::Null}, {QStringLiteral("pattern"), QString()},
            {QStringLiteral("script"), QString()},     {QStringLiteral("message"), QString()}};
}

void insertIfSet(QJsonObject &json, const char *key, const QString &value)
{
    if (!value.isEmpty())
        json.insert(QLatin1String(key), value);
}

} // namespace

// Never fails: a member that is missing or of the wrong type becomes false, 0 or empty.
BindingRecord BindingRecord::fromJson(const QJsonObject &json)
{
    BindingRecord r;
    r.enabled = json.value(QLatin1String("enabled")).toBool();
    r.type = json.value(QLatin1String("type")).toString();
    r.dataSource = json.value(QLatin1String("dataSource")).toString();
    r.propertyPath = json.value(QLatin1String("propertyPath")).toString();
    r.filterScript = json.value(QLatin1String("filterScript")).toString();
    r.driverScript = json.value(QLatin1String("driverScript")).toString();
    r.dataField = json.value(QLatin1String("dataField")).toString();
    r.displayField = json.value(QLatin1String("displayField")).toString();
    r.dataMapping = json.value(QLatin1String("dataMapping")).toArray();
    // Defaults go in first and the given rules over them, so {"required": true} still has min and
    // max, both null.
    r.validation = defaultValidation();
    const QJsonObject validation = json.value(QLatin1String("validation")).toObject();
    for (auto it = validation.constBegin(); it != validation.constEnd(); ++it)
        r.validation.insert(it.key(), it.value());
    r.payload = json.value(QLatin1String("payload")).toObject();
    r.timestamp = json.value(QLatin1String("timestamp")).toDouble();
    return r;
}

// An empty propertyPath is left out and not replaced by the default, which effectivePropertyPath()
// supplies on reading.
QJsonObject BindingRecord::toJson() const
{
    QJsonObject json{{QStringLiteral("enabled"), enabled},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("dataSource"), dataSource},
                     {QStringLiteral("dataField"), dataField},
                     {QStringLiteral("displayField"), displayField},
                     {QStringLiteral("dataMapping"), dataMapping},
                     {QStringLiteral("validation"), validation.isEmpty() ? defaultValidation() : validation},
                     {QStringLiteral("payload"), payload},
                     {QStringLiteral("timestamp"), timestamp}};
    insertIfSet(json, "propertyPath", propertyPath);
    insertIfSet(json, "filterScript", filterScript);
    insertIfSet(json, "driverScript", driverScript);
    return json;
}

QString BindingRecord::effectivePropertyPath() const
{
    return propertyPath.isEmpty() ? QString::fromLatin1(DEFAULT_PROPERTY_PATH) : propertyPath;
}

QStringList bindablePropertyPaths(const PanelSchema &schema, const QString &current)
{
    QStringList paths;
    for (const PanelField &field : schema.fields) {
        // A field that doesn't state dataBindable counts as not bindable. With propsPath
        // "customProps", a field "value" gives "config.customProps.value".
        if (field.dataBindable.value_or(false))
            paths << QStringLiteral("config.%1.%2").arg(schema.propsPath, field.name);
    }
    // Keeps a path already in use in the list even when the schema doesn't offer it, without
    // listing it twice.
    if (!current.isEmpty() && !paths.contains(current))
        paths << current;
    return paths;
}

} // namespace velmora
