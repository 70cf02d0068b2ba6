#pragma once

#include <QWidget>

namespace velmora {

class ConfigStore;

// Colours, line width and font that new drawings start with.
class ToolsSettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit ToolsSettingsTab(ConfigStore &config, QWidget *parent = nullptr);
};

} // namespace velmora
