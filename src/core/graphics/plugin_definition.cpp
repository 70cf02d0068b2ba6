/*
 * Checks plug-in definitions and spreads their parts over the registries. definePlugin validates a
 * definition and fills its gaps; createPlugin does the same and also registers the drawing
 * component. PluginRegistrar then takes finished definitions and registers the remaining parts. It
 * skips absent optional parts but does not run definePlugin itself, so derived labels and schemas
 * must already be in place.
 */
#include "core/graphics/plugin_definition.h"

#include "core/graphics/graphic_error.h"
#include "core/graphics/log_prefix.h"

#include <QDebug>

namespace velmora {

Result<PluginDefinition> definePlugin(PluginDefinition definition)
{
    const QString id = definition.type.isEmpty() ? QStringLiteral("unknown") : definition.type;
    QStringList missing;
    if (definition.type.isEmpty())
        missing << QStringLiteral("type");
    if (definition.category.isEmpty())
        missing << QStringLiteral("category");
    if (!definition.graphic)
        missing << QStringLiteral("graphic");
    // The gaps are collected before failing, so a single message names them together, for example
    // "missing category, graphic".
    if (!missing.isEmpty()) {
        return Result<PluginDefinition>::failure(
            PluginError(id, QLatin1String("missing ") + missing.join(QLatin1String(", "))).toString());
    }
    if (!definition.label) {
        // The lambda keeps its own copy of the type, because the definition is handed on to the
        // caller and a reference into this one would dangle.
        const QString type = definition.type;
        definition.label = [type] { return type; };
    }
    if (definition.schema.fields.empty() && !definition.capabilityDescriptor.isEmpty())
        definition.schema = toPanelSchema(definition.capabilityDescriptor);
    // Has to come after the derivation above, which replaces the whole schema, name included.
    if (definition.schema.name.isEmpty())
        definition.schema.name = definition.type;
    return definition;
}

Result<PluginDefinition> createPlugin(PluginDefinition definition, GraphicComponentRegistry &components,
                                      const MessageLookup &messages)
{
    definition.locales.clear(); // built-in plug-ins merge their messages when they register
    Result<PluginDefinition> defined = definePlugin(std::move(definition));
    if (!defined)
        return defined;
    const PluginDefinition &def = defined.value();
    // The name found here is not stored in the definition. A component known only by its own name
    // is therefore registered at this point alone, since registerDefinition requires
    // graphicComponentName.
    if (def.graphicComponent) {
        const QString name = def.graphicComponentName.isEmpty() ? def.graphicComponent->componentName()
                                                                : def.graphicComponentName;
        if (name.isEmpty()) {
            qWarning().noquote()
                << log_prefix::CreatePlugin
                << translatedOr(messages, QStringLiteral("createPlugin.cannotExtractComponentName"),
                                QStringLiteral(
                                    "Cannot extract component name, please specify via graphicComponentName"))
                << def.type;
        } else {
            components.registerComponent(GraphicComponentRegistry::componentKey(def.category, name),
                                         def.graphicComponent);
        }
    }
    return defined;
}

PluginRegistrar::PluginRegistrar(PluginRegistries registries, LocaleMerger mergeLocale) :
    m_registries(registries),
    m_mergeLocale(std::move(mergeLocale))
{
}

QStringList PluginRegistrar::registerBundledPlugins(const std::vector<PluginDefinition> &definitions)
{
    QStringList types;
    for (const PluginDefinition &definition : definitions) {
        // Definitions without a type are left out of the answer too. A type that occurs twice is
        // registered twice and listed twice.
        if (definition.type.isEmpty())
            continue;
        registerDefinition(definition);
        types << definition.type;
    }
    return types;
}

void PluginRegistrar::registerDefinition(const PluginDefinition &def)
{
    // Without a graphic class only the factory entry is left out; the schema and the other parts
    // are still registered.
    if (def.graphic) {
        GraphicTypeInfo info;
        info.type = def.type;
        info.name = def.labelText();
        info.category = def.category;
        info.version = def.version.value_or(QString());
        info.primaryCategory = def.primaryCategory;
        info.constructor = def.graphic;
        info.defaultWidth = def.defaultWidth;
        info.defaultHeight = def.defaultHeight;
        info.defaultProps = def.defaultProps;
        info.migrations = def.migrations;
        m_registries.factory.registerGraphic(std::move(info));
    }
    if (!def.capabilityDescriptor.isEmpty())
        m_registries.capabilities.registerDescriptor(def.capabilityDescriptor);
    m_registries.templates.registerPluginSchema(def.type, def.schema);
    if (def.config)
        m_registries.templates.registerConfigComponent(def.type, def.config);
    if (m_mergeLocale) {
        for (auto it = def.locales.cbegin(); it != def.locales.cend(); ++it)
            m_mergeLocale(it.key(), it.value());
    }
    if (def.graphicComponent && !def.graphicComponentName.isEmpty()) {
        const QString key = GraphicComponentRegistry::componentKey(def.category, def.graphicComponentName);
        // A component already under this key, for example one put there by createPlugin, stays in
        // place. The key is remembered either way, so this registrar will not register it again
        // even if it later leaves the registry.
        if (!m_componentKeys.contains(key) && !m_registries.components.has(key))
            m_registries.components.registerComponent(key, def.graphicComponent);
        m_componentKeys.insert(key);
    }
}

} // namespace velmora
