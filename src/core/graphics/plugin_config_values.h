#pragma once

#include "core/graphics/panel_schema.h"

#include <QJsonObject>
#include <QString>

#include <functional>

namespace velmora {

// usePluginConfig: the two-way values record of a configuration panel.
// Starts as the schema defaults overlaid by the graphic's stored values; takes
// changes made elsewhere without echoing them back; on a user change writes
// every field's value into the schema's propsPath and notifies
// "updateGraphicProperties" with the new configuration.
class PluginConfigValues
{
public:
    static inline const QString UPDATE_EVENT = QStringLiteral("updateGraphicProperties");
    using ChangeNotifier = std::function<void(const QString &event, const QJsonObject &config)>;

    PluginConfigValues(const QJsonObject &graphicConfig, PanelSchema schema, ChangeNotifier notify);

    const QJsonObject &values() const { return m_values; }
    QJsonValue value(const QString &field) const { return m_values.value(field); }
    // The graphic's configuration as this panel last saw or wrote it.
    const QJsonObject &config() const { return m_config; }

    // The graphic changed elsewhere: copy field values that differ; nothing is written back.
    void syncFromConfig(const QJsonObject &graphicConfig);
    // The user changed a field.
    void setValue(const QString &field, const QJsonValue &value);

private:
    QJsonObject storedValues(const QJsonObject &graphicConfig) const;

    PanelSchema m_schema;
    ChangeNotifier m_notify;
    QJsonObject m_config;
    QJsonObject m_values;
};

} // namespace velmora
