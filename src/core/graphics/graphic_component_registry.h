#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace velmora {

// A drawing component of a component-rendered type. The drawing area derives
// its native painter components from it.
class GraphicComponent
{
public:
    virtual ~GraphicComponent() = default;
    // The component's own declared name, used when a plug-in gives none.
    virtual QString componentName() const = 0;
};

// Component key ("<category>-<component name>") -> drawing component.
// Process-wide (instance()); tests build their own.
class GraphicComponentRegistry
{
public:
    static GraphicComponentRegistry &instance();
    static QString componentKey(const QString &category, const QString &componentName);

    // Replacing a key logs a debug line and keeps the new component.
    void registerComponent(const QString &key, std::shared_ptr<GraphicComponent> component);
    std::shared_ptr<GraphicComponent> get(const QString &key) const { return m_components.value(key); }
    bool has(const QString &key) const { return m_components.contains(key); }
    const QHash<QString, std::shared_ptr<GraphicComponent>> &getAll() const { return m_components; }
    void clear() { m_components.clear(); }

private:
    QHash<QString, std::shared_ptr<GraphicComponent>> m_components;
};

} // namespace velmora
