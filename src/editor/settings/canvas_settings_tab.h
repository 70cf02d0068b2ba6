#pragma once

#include <QWidget>

namespace velmora {

class ConfigStore;

// Grid, snapping and zoom limits of the editor canvas.
class CanvasSettingsTab : public QWidget
{
    Q_OBJECT
public:
    explicit CanvasSettingsTab(ConfigStore &config, QWidget *parent = nullptr);
};

} // namespace velmora
