/*
 * Keeps a panel's field values and the graphic's configuration in step. The constructor and
 * syncFromConfig carry values from the configuration into m_values; setValue goes the other way
 * and is the only method that calls the notifier.
 */
#include "core/graphics/plugin_config_values.h"

#include "core/graphics/json_path.h"

namespace velmora {

// The defaults come from m_schema, not from the schema parameter, which has been moved from by
// then. This works because m_schema is declared before m_values.
PluginConfigValues::PluginConfigValues(const QJsonObject &graphicConfig, PanelSchema schema, ChangeNotifier notify) :
    m_schema(std::move(schema)),
    m_notify(std::move(notify)),
    m_config(graphicConfig),
    m_values(buildDefaultsFromSchema(m_schema))
{
    const QJsonObject stored = storedValues(graphicConfig);
    for (const PanelField &field : m_schema.fields) {
        if (stored.contains(field.name))
            m_values.insert(field.name, stored.value(field.name));
    }
}

// The values location: propsPath inside the config, or the config itself when that member is absent.
QJsonObject PluginConfigValues::storedValues(const QJsonObject &graphicConfig) const
{
    const QJsonValue at = json_path::get(graphicConfig, json_path::split(m_schema.propsPath));
    return at.isObject() ? at.toObject() : graphicConfig;
}

void PluginConfigValues::syncFromConfig(const QJsonObject &graphicConfig)
{
    m_config = graphicConfig;
    const QJsonObject stored = storedValues(graphicConfig);
    // A field missing from the new configuration keeps its current value; it does not go back to
    // its default.
    for (const PanelField &field : m_schema.fields) {
        if (stored.contains(field.name) && stored.value(field.name) != m_values.value(field.name))
            m_values.insert(field.name, stored.value(field.name));
    }
}

void PluginConfigValues::setValue(const QString &field, const QJsonValue &value)
{
    m_values.insert(field, value);
    const QStringList path = json_path::split(m_schema.propsPath);
    bool blocked = false;
    const QJsonValue existing = json_path::get(m_config, path, &blocked);
    if (blocked || !(existing.isObject() || existing.isUndefined() || existing.isNull()))
        return; // the values location holds something else; never overwrite it
    // Starting from the existing object preserves keys the schema does not name. With note "x"
    // stored and fields min 0 and max 100, setting min to 5 writes note "x", min 5 and max 100.
    QJsonObject target = existing.toObject();
    for (const PanelField &f : m_schema.fields) {
        if (m_values.contains(f.name))
            target.insert(f.name, m_values.value(f.name));
    }
    if (!json_path::set(m_config, path, target))
        return;
    if (m_notify)
        m_notify(UPDATE_EVENT, m_config);
}

} // namespace velmora
