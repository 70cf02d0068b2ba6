#include "core/graphics/config_template_manager.h"

namespace velmora {

ConfigTemplateManager &ConfigTemplateManager::instance()
{
    static ConfigTemplateManager manager;
    return manager;
}

void ConfigTemplateManager::registerPluginSchema(const QString &type, PanelSchema schema)
{
    m_schemas.insert(type, std::move(schema));
}

void ConfigTemplateManager::unregisterPluginSchema(const QString &type)
{
    m_schemas.remove(type);
}

const PanelSchema *ConfigTemplateManager::getPluginSchema(const QString &type) const
{
    const auto it = m_schemas.constFind(type);
    return it == m_schemas.constEnd() ? nullptr : &*it;
}

void ConfigTemplateManager::registerConfigComponent(const QString &type, std::shared_ptr<ConfigComponent> component)
{
    if (component)
        m_components.insert(type, std::move(component));
}

std::shared_ptr<ConfigComponent> ConfigTemplateManager::getConfigComponent(const QString &type) const
{
    return m_components.value(type);
}

std::optional<QString> ConfigTemplateManager::getPropsPath(const QString &type) const
{
    const PanelSchema *schema = getPluginSchema(type);
    if (!schema)
        return std::nullopt;
    return schema->propsPath;
}

std::function<QJsonObject()> ConfigTemplateManager::getDefaultValueFactory(const QString &type) const
{
    const PanelSchema *schema = getPluginSchema(type);
    if (!schema)
        return {};
    if (schema->defaultValueFactory)
        return schema->defaultValueFactory;
    return [fieldsOnly = *schema] { return buildDefaultsFromSchema(fieldsOnly); };
}

void ConfigTemplateManager::clear()
{
    m_schemas.clear();
    m_components.clear();
}

} // namespace velmora
