#pragma once

#include "core/base/result.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QSpinBox;
class QWidget;

namespace velmora {

class ColorField;
class ConfigStore;

enum class ConfigSection { Tools, Canvas, Ui, AutoSave };

// Creates editors bound to one member of the editor configuration: each edit
// is stored at once, and every editor shows the stored value again whenever
// the configuration changes (a reset, an import, another view).
class ConfigFieldBinder : public QObject
{
    Q_OBJECT
public:
    // Turns an entered number into the one stored (limits that depend on the value).
    using Normaliser = std::function<int(int)>;

    ConfigFieldBinder(ConfigStore &config, QObject *parent);

    QCheckBox *checkBox(ConfigSection section, const QString &member, QWidget *parent);
    QSpinBox *spinBox(ConfigSection section, const QString &member, int min, int max, QWidget *parent,
                      Normaliser normalise = {});
    // Items carry the stored values as their data; the caller names them. A
    // stored value that is none of them is shown as it is, with no item chosen.
    QComboBox *comboBox(ConfigSection section, const QString &member, const QStringList &values, QWidget *parent);
    // Takes typed family names as well as installed ones: pages travel between machines.
    QFontComboBox *fontBox(ConfigSection section, const QString &member, QWidget *parent);
    ColorField *colorField(ConfigSection section, const QString &member, QWidget *parent);

    QJsonValue value(ConfigSection section, const QString &member) const;
    Status store(ConfigSection section, const QString &member, const QJsonValue &value);

    void refresh();

private:
    ConfigStore &m_config;
    std::vector<std::function<void()>> m_refreshers;
};

} // namespace velmora
