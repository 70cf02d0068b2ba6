/*
 * Keeps panel schemas and configuration components in two separate maps by type, so removing a
 * type's schema leaves its component in place. Props paths and default values are both looked up
 * through the schema.
 */
#include "core/graphics/config_template_manager.h"

namespace velmora {

ConfigTemplateManager &ConfigTemplateManager::instance()
{
    static ConfigTemplateManager manager;
    return manager;
}

void ConfigTemplateManager::registerPluginSchema(const QString &type, PanelSchema schema)
{
    // A new object is made on each registration instead of changing the stored one, so holders of
    // the earlier schema see no change.
    m_schemas.insert(type, std::make_shared<const PanelSchema>(std::move(schema)));
}

void ConfigTemplateManager::unregisterPluginSchema(const QString &type)
{
    m_schemas.remove(type);
}

void ConfigTemplateManager::registerConfigComponent(const QString &type, std::shared_ptr<ConfigComponent> component)
{
    // A null component is ignored and does not remove one registered before.
    if (component)
        m_components.insert(type, std::move(component));
}

std::shared_ptr<ConfigComponent> ConfigTemplateManager::getConfigComponent(const QString &type) const
{
    return m_components.value(type);
}

std::optional<QString> ConfigTemplateManager::getPropsPath(const QString &type) const
{
    const auto schema = getPluginSchema(type);
    if (!schema)
        return std::nullopt;
    return schema->propsPath;
}

std::function<QJsonObject()> ConfigTemplateManager::getDefaultValueFactory(const QString &type) const
{
    const auto schema = getPluginSchema(type);
    if (!schema)
        return {};
    if (schema->defaultValueFactory)
        return schema->defaultValueFactory;
    // The lambda shares ownership of the schema, so the factory still works after the type is
    // unregistered or replaced.
    return [schema] { return buildDefaultsFromSchema(*schema); };
}

void ConfigTemplateManager::clear()
{
    m_schemas.clear();
    m_components.clear();
}

} // namespace velmora
