#pragma once

#include "core/base/result.h"
#include "core/graphics/capability_registry.h"
#include "core/graphics/config_template_manager.h"
#include "core/graphics/graphic_component_registry.h"
#include "core/graphics/graphic_factory.h"
#include "core/graphics/panel_schema.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// Everything a graphic type plug-in brings: its class, its property panel,
// its components, its messages. Built-in types build one with definePlugin
// or createPlugin and hand it to PluginRegistrar at start-up.
struct PluginDefinition
{
    QString type;
    QString category;
    std::optional<QString> version;
    // Looked up at call time, so the library follows a language switch.
    std::function<QString()> label;
    QString icon; // library icon resource; empty for none
    std::shared_ptr<ConfigComponent> config;
    GraphicConstructor graphic;
    PanelSchema schema;
    std::shared_ptr<GraphicComponent> graphicComponent;
    QString graphicComponentName;
    QHash<QString, QJsonObject> locales; // locale ("zh-CN", "en-US") -> message tree
    double defaultWidth = 100;
    double defaultHeight = 100;
    QString primaryCategory;
    MigrationMap migrations;
    QJsonObject capabilityDescriptor; // empty when the type has none
    QJsonObject defaultProps;

    QString labelText() const { return label ? label() : type; }
};

// Checks the required members (type, category, graphic class) and fills the
// defaults: a label showing the type, and the panel schema derived from the
// capability descriptor when the definition has no fields of its own.
Result<PluginDefinition> definePlugin(PluginDefinition definition);

// As definePlugin, then registers the drawing component under
// "<category>-<name>" (graphicComponentName, else the component's own name);
// without a name it warns and registers nothing. Carries no locales.
Result<PluginDefinition> createPlugin(PluginDefinition definition,
                                      GraphicComponentRegistry &components = GraphicComponentRegistry::instance(),
                                      const MessageLookup &messages = {});

// The registries a plug-in registers into; the process-wide ones by default.
struct PluginRegistries
{
    GraphicFactory &factory = GraphicFactory::instance();
    CapabilityRegistry &capabilities = CapabilityRegistry::instance();
    ConfigTemplateManager &templates = ConfigTemplateManager::instance();
    GraphicComponentRegistry &components = GraphicComponentRegistry::instance();
};

// Merges one plug-in message tree into the application's tables.
using LocaleMerger = std::function<void(const QString &locale, const QJsonObject &messages)>;

// Start-up registration of plug-in definitions.
class PluginRegistrar
{
public:
    explicit PluginRegistrar(PluginRegistries registries = {}, LocaleMerger mergeLocale = {});

    // Registers every definition that has a type, in order; answers those types.
    QStringList registerBundledPlugins(const std::vector<PluginDefinition> &definitions);
    // Graphic class, capability descriptor, schema, configuration component,
    // messages and drawing component (each component key once).
    void registerDefinition(const PluginDefinition &definition);

private:
    PluginRegistries m_registries;
    LocaleMerger m_mergeLocale;
    QSet<QString> m_componentKeys;
};

} // namespace velmora
