#pragma once

#include "editor/settings/settings_services.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace velmora {

class ConfigFieldBinder;

// Theme, language, which parts of the window are shown, auto-save, and
// clearing everything the program keeps on this machine.
class InterfaceSettingsTab : public QWidget
{
    Q_OBJECT
public:
    static const QStringList THEMES;
    static const QStringList LANGUAGES;

    InterfaceSettingsTab(const SettingsServices &services, QWidget *parent = nullptr);

    QComboBox *themeBox() const { return m_theme; }
    QComboBox *languageBox() const { return m_language; }
    QSpinBox *autoSaveIntervalBox() const { return m_interval; }
    QPushButton *clearCacheButton() const { return m_clearCache; }

    // Asks first; on success tells the window to reload. Does nothing when the
    // services name no way to clear the local data.
    void clearCache();

signals:
    void cacheCleared();

private:
    const SettingsServices &m_services;
    ConfigFieldBinder *m_fields;
    QComboBox *m_theme = nullptr;
    QComboBox *m_language = nullptr;
    QSpinBox *m_interval = nullptr;
    QPushButton *m_clearCache = nullptr;
};

} // namespace velmora
