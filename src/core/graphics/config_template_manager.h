#pragma once

#include "core/graphics/panel_schema.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// A type's own configuration panel. The property panel (a widget area) derives
// from it; the model only keeps it by type.
class ConfigComponent
{
public:
    virtual ~ConfigComponent() = default;
    virtual QString componentName() const = 0;
};

// Type name -> panel schema and type name -> configuration component.
// Process-wide (instance()); tests build their own.
class ConfigTemplateManager
{
public:
    static ConfigTemplateManager &instance();

    void registerPluginSchema(const QString &type, PanelSchema schema);
    void unregisterPluginSchema(const QString &type);
    // Shared, so a panel's copy stays valid when the type is re-registered.
    std::shared_ptr<const PanelSchema> getPluginSchema(const QString &type) const { return m_schemas.value(type); }
    std::shared_ptr<const PanelSchema> getTemplate(const QString &type) const { return getPluginSchema(type); }
    bool hasPluginSchema(const QString &type) const { return m_schemas.contains(type); }
    const QHash<QString, std::shared_ptr<const PanelSchema>> &getAllPluginSchemas() const { return m_schemas; }

    void registerConfigComponent(const QString &type, std::shared_ptr<ConfigComponent> component);
    std::shared_ptr<ConfigComponent> getConfigComponent(const QString &type) const;

    std::optional<QString> getPropsPath(const QString &type) const;
    // The schema's own factory, else one building the defaults from its fields; empty without a schema.
    std::function<QJsonObject()> getDefaultValueFactory(const QString &type) const;
    void clear();

private:
    QHash<QString, std::shared_ptr<const PanelSchema>> m_schemas;
    QHash<QString, std::shared_ptr<ConfigComponent>> m_components;
};

} // namespace velmora
