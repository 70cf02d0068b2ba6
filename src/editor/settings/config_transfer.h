#pragma once

#include "core/base/result.h"

#include <QJsonObject>
#include <QStringList>

namespace velmora {

class ConfigStore;
class EventBus;

// Moves the `ui`, `tools` and `canvas` settings in and out as JSON text, and
// puts `ui` back to the values this transfer calls its defaults.
class ConfigTransfer
{
public:
    static const QStringList SECTIONS;

    ConfigTransfer(ConfigStore &config, EventBus &bus) : m_config(config), m_bus(bus) {}

    // The three sections as indented JSON.
    QString exportText() const;

    // Applies every section present in `text` and publishes "config-changed"
    // per section. Text that is not a settings record changes nothing; the
    // failure says why.
    Status importText(const QString &text);

    // `ui` as a reset of this tab leaves it (wider panels than the layout tab's defaults).
    static QJsonObject uiDefaults();
    // The `ui` members whose stored values differ from uiDefaults(), in its order.
    QStringList differingUiMembers() const;
    // Stores uiDefaults() into `ui`, then publishes "config-changed" and "reset-panel-layout".
    Status resetUi();

private:
    void publishSection(const QString &section, const QJsonObject &config);

    ConfigStore &m_config;
    EventBus &m_bus;
};

} // namespace velmora
