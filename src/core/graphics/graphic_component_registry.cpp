/*
 * Stores drawing components in a process-wide table under "<category>-<name>" keys, where the
 * latest registration wins.
 */
#include "core/graphics/graphic_component_registry.h"

#include "core/graphics/log_prefix.h"

#include <QDebug>

namespace velmora {

GraphicComponentRegistry &GraphicComponentRegistry::instance()
{
    static GraphicComponentRegistry registry;
    return registry;
}

QString GraphicComponentRegistry::componentKey(const QString &category, const QString &componentName)
{
    return category + QLatin1Char('-') + componentName;
}

void GraphicComponentRegistry::registerComponent(const QString &key, std::shared_ptr<GraphicComponent> component)
{
    // A null component is dropped before the lookup, so it can't displace one already stored under
    // the key.
    if (!component)
        return;
    if (m_components.contains(key))
        qDebug().noquote() << log_prefix::GraphicComponentRegistry << "Component" << key
                           << "already registered, overwriting.";
    m_components.insert(key, std::move(component));
}

} // namespace velmora
