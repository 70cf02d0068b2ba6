#pragma once

#include "editor/settings/settings_services.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTabWidget;

namespace velmora {

class InterfaceSettingsTab;
class LayoutSettingsTab;
class TranslatedTexts;

// The editor's settings: six tabs that edit the editor configuration directly
// (each change stored at once). Escape, close and cancel close it; confirm
// publishes "settings-confirm" and closes unless the layout tab refused its
// values; reset asks, then resets the whole configuration.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // Tab ids in their order.
    static const QStringList TAB_IDS;

    explicit SettingsDialog(SettingsServices services, QWidget *parent = nullptr);
    ~SettingsDialog() override;

    QString currentTabId() const;
    void showTab(const QString &id);

    void confirm();
    void resetAll();

signals:
    // The local store was cleared; the window should reload itself.
    void reloadRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTabs();
    void syncAppearance(const QString &section);
    void styleCheckBoxes();

    SettingsServices m_services;
    std::unique_ptr<SettingsPrompts> m_ownPrompts;
    TranslatedTexts *m_texts = nullptr;
    QTabWidget *m_tabs = nullptr;
    InterfaceSettingsTab *m_interface = nullptr;
    LayoutSettingsTab *m_layout = nullptr;
};

} // namespace velmora
