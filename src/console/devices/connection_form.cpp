/*
 * Turns a server's JSON description of connection settings into property records and keeps the
 * values edited against them. Stored settings come in through the constructor, driver changes
 * through setDriver and edits through setValue; shownValue and body read the result. Both loading
 * paths drop secrets by key name, so a secret reaches m_values only through setValue, which notes
 * it in m_typedSecrets as well.
 */
#include "console/devices/connection_form.h"

namespace velmora {

QList<ConnectionProperty> ConnectionForm::readSchema(const QJsonValue &schema)
{
    QJsonObject o = schema.toObject();
    // Accept the description bare, inside `data` or under `schema`/`connectionSchema`.
    for (const char *member : {"data", "connectionSchema", "schema"}) {
        // Each pass peels at most one wrapper, in the listed order, and stops changing anything
        // once `properties` is present. For example {"data": {"schema": {"properties": ...}}}
        // loses `data` first and `schema` last.
        if (!o.contains(QStringLiteral("properties")) && o.value(QLatin1String(member)).isObject())
            o = o.value(QLatin1String(member)).toObject();
    }
    QSet<QString> required;
    for (const QJsonValue &r : o.value(QStringLiteral("required")).toArray())
        required.insert(r.toString());
    QList<ConnectionProperty> list;
    const QJsonObject properties = o.value(QStringLiteral("properties")).toObject();
    // QJsonObject iterates its keys in sorted order, so the rows follow the key names and not the
    // order in the server's text.
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const QJsonObject p = it->toObject();
        ConnectionProperty property;
        property.name = it.key();
        property.type = p.value(QStringLiteral("type")).toString(QStringLiteral("string"));
        property.title = p.value(QStringLiteral("title")).toString();
        property.defaultValue = p.value(QStringLiteral("default"));
        // The type check keeps a limit of 0 distinct from an absent one, which leaves the optional
        // empty.
        if (p.value(QStringLiteral("minimum")).isDouble())
            property.minimum = p.value(QStringLiteral("minimum")).toDouble();
        if (p.value(QStringLiteral("maximum")).isDouble())
            property.maximum = p.value(QStringLiteral("maximum")).toDouble();
        property.choices = p.value(QStringLiteral("enum")).toArray();
        property.description = p.value(QStringLiteral("description")).toString();
        property.required = required.contains(it.key());
        property.secret = isSecretKey(it.key()) || p.value(QStringLiteral("format")).toString() == QLatin1String("password")
                          || p.value(QStringLiteral("writeOnly")).toBool() || p.value(QStringLiteral("secret")).toBool();
        list.append(property);
    }
    return list;
}

bool ConnectionForm::isSecretKey(const QString &name)
{
    static const QStringList secrets{QStringLiteral("password"), QStringLiteral("passphrase"),
                                     QStringLiteral("secret"),   QStringLiteral("token"),
                                     QStringLiteral("apikey"),   QStringLiteral("privatekey"),
                                     QStringLiteral("cert")};
    // The whole name is compared after lowering its case: "apiKey" matches, "tokenUrl" does not.
    return secrets.contains(name.toLower());
}

QStringList ConnectionForm::ownFields(const QString &driver)
{
    // Each name listed here needs a case or a fitting default in ownProperty of the dialog,
    // because genericRows leaves it out even if the schema describes it.
    if (driver == QLatin1String("opc_ua"))
        return {QStringLiteral("securityMode"), QStringLiteral("securityPolicy"), QStringLiteral("username"),
                QStringLiteral("password")};
    if (driver == QLatin1String("siemens_s7"))
        return {QStringLiteral("rack"), QStringLiteral("slot")};
    return {};
}

ConnectionForm::ConnectionForm(const QString &driver, const QJsonObject &stored) : m_driver(driver)
{
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Whatever the server returned for a secret (masked or not) is never shown or sent back.
        if (!isSecretKey(it.key()))
            m_values.insert(it.key(), it.value());
    }
}

void ConnectionForm::setDriver(const QString &driver, const QJsonObject &defaultConnection, const QJsonValue &schema)
{
    m_driver = driver;
    m_properties = readSchema(schema);
    // Without a usable description the defaults are not merged either, and the values entered so
    // far stay as they are.
    if (m_properties.isEmpty())
        return;
    QJsonObject merged;
    for (auto it = defaultConnection.begin(); it != defaultConnection.end(); ++it) {
        if (!isSecretKey(it.key()))
            merged.insert(it.key(), it.value());
    }
    // Entered values go in second because insert replaces an existing key: a default port of 502
    // and an entered 1502 give 1502.
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        merged.insert(it.key(), it.value());
    m_values = merged;
}

QList<ConnectionProperty> ConnectionForm::genericRows() const
{
    const QStringList own = ownFields(m_driver);
    QList<ConnectionProperty> rows;
    for (const ConnectionProperty &p : m_properties) {
        if (!own.contains(p.name))
            rows.append(p);
    }
    return rows;
}

QJsonValue ConnectionForm::shownValue(const QString &name) const
{
    if (m_values.contains(name))
        return m_values.value(name);
    // Stops before the property default, so a default the schema gives for a secret is not shown.
    if (isSecretKey(name))
        return QJsonValue();
    for (const ConnectionProperty &p : m_properties) {
        if (p.name == name)
            return p.defaultValue;
    }
    return QJsonValue();
}

void ConnectionForm::setValue(const QString &name, const QJsonValue &value)
{
    // Only null, undefined and "" count as empty; false and 0 are real values and stay in the
    // form.
    const bool empty = value.isNull() || value.isUndefined() || (value.isString() && value.toString().isEmpty());
    if (isSecretKey(name)) {
        // An emptied secret means "unchanged", not "erase".
        if (empty)
            m_typedSecrets.remove(name);
        else
            m_typedSecrets.insert(name);
    }
    if (empty)
        m_values.remove(name);
    else
        m_values.insert(name, value);
    m_changed = true;
}

QJsonObject ConnectionForm::body() const
{
    QJsonObject body;
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        // A default that shownValue merely displays is not in m_values, so it is not part of the
        // body until it is entered or merged by setDriver.
        if (!isSecretKey(it.key()) || m_typedSecrets.contains(it.key()))
            body.insert(it.key(), it.value());
    }
    return body;
}

} // namespace velmora
