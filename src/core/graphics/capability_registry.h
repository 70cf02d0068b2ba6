#pragma once

#include "core/graphics/panel_schema.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// Capability descriptors: the authoring form of a type's properties (panel,
// properties, states, analog thresholds, capabilities, AI hints, data
// contract), kept as JSON records because most of it is carried for the AI
// assistant and tooling. Process-wide (instance()); tests build their own.
class CapabilityRegistry
{
public:
    static CapabilityRegistry &instance();

    // Keyed by the descriptor's "type"; false (nothing stored) without one.
    bool registerDescriptor(const QJsonObject &descriptor);
    void unregisterDescriptor(const QString &type);
    // Nothing for an unregistered type; callers fall back.
    std::optional<QJsonObject> get(const QString &type) const;
    bool has(const QString &type) const { return m_descriptors.contains(type); }
    QList<QJsonObject> all() const;
    QStringList types() const { return m_order; }
    void clear();

private:
    QHash<QString, QJsonObject> m_descriptors;
    QStringList m_order;
};

// The panel schema of a descriptor: fields for the renderable properties
// (not virtual, with ui, shown, no "planned" mapping), option labels from the
// states, sorted by ui.order when any property has one.
PanelSchema toPanelSchema(const QJsonObject &descriptor);

// The field type a descriptor kind maps to when ui.type is absent; empty when none.
QString fieldTypeForKind(const QString &kind);

} // namespace velmora
