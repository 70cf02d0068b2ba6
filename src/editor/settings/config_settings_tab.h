#pragma once

#include "editor/settings/config_transfer.h"
#include "editor/settings/settings_services.h"
#include "core/base/clock.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace velmora {

// The settings as JSON: export with a copy button, import of pasted text,
// the interface settings that differ from their defaults, and a reset of them.
class ConfigSettingsTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MESSAGE_DURATION_MS = 3000;

    ConfigSettingsTab(const SettingsServices &services, QWidget *parent = nullptr);
    ~ConfigSettingsTab() override;

    QPlainTextEdit *exportView() const { return m_export; }
    QPlainTextEdit *importEditor() const { return m_import; }
    QLabel *messageLabel() const { return m_message; }
    QLabel *differencesLabel() const { return m_differences; }

    void copyExport();
    void importPasted();
    // Asks first.
    void resetUi();

private:
    void showMessage(const QString &text, bool error);
    void refresh();

    const SettingsServices &m_services;
    ConfigTransfer m_transfer;
    QPlainTextEdit *m_export;
    QPlainTextEdit *m_import;
    QLabel *m_message;
    QLabel *m_differences;
    Clock::TimerId m_messageTimer = 0;
};

} // namespace velmora
