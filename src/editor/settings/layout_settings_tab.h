#pragma once

#include "core/graphics/event_bus.h"
#include "editor/settings/layout_settings.h"
#include "editor/settings/settings_services.h"

#include <QWidget>

class QSpinBox;

namespace velmora {

// Edits the side panels' widths as one record: nothing is stored until the
// dialog is confirmed while this tab is shown, and then only when every rule
// holds; a refused record stays in the editors as entered.
class LayoutSettingsTab : public QWidget
{
    Q_OBJECT
public:
    LayoutSettingsTab(const SettingsServices &services, QWidget *parent = nullptr);

    LayoutSettings entered() const;
    void setEntered(const LayoutSettings &settings);

    // Checks and stores the entered record (what "settings-confirm" does while the tab is shown).
    void applyOnConfirm();
    // True when the last confirm met a broken rule.
    bool refusedLastConfirm() const { return m_refused; }

    // Shows the stored widths again, dropping anything entered.
    void reload();

    // Asks first; back to the default widths with both panels expanded.
    void resetLayout();

private:
    void reloadFromConfig(const QString &section);

    const SettingsServices &m_services;
    QSpinBox *m_left;
    QSpinBox *m_right;
    QSpinBox *m_min;
    QSpinBox *m_max;
    QSpinBox *m_collapsed;
    LayoutSettings m_initial;
    bool m_refused = false;
    EventSubscription m_confirmSubscription;
};

} // namespace velmora
