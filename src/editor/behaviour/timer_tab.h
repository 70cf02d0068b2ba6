#pragma once

#include "editor/properties/property_tab_content.h"
#include "editor/tools/panels/panel_support.h"
#include "runtime/behaviour/page_timers.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <deque>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace velmora {

// The property panel's timer tab: the page's timers, an editor for the chosen
// one, and a debug run with its own log (the latest 50 runs per timer).
class TimerTab : public QWidget, public PropertyTabContent
{
    Q_OBJECT
public:
    static constexpr int MAX_PANEL_LOGS = 50;

    TimerTab(Clock &clock, TimerEnvironment &environment, Translate translate = {}, QWidget *parent = nullptr);

    void showSelection(PageEditState *state) override;
    // The page's timer operations (made on first use, a child of the page).
    PageTimers *timers() const { return m_timers; }

    void addTimer();
    void removeCurrentTimer();
    void applyEdits();
    void runCurrentTimer();
    void selectTimer(const QString &id);
    QString currentTimerId() const { return m_currentId; }
    QListWidget *timerList() const { return m_list; }
    QListWidget *logList() const { return m_log; }
    QPlainTextEdit *scriptEdit() const { return m_script; }
    QLineEdit *nameEdit() const { return m_name; }

private:
    void refreshList();
    void refreshEditor();
    void refreshLog();
    void onLogChanged(const QString &id);

    Clock &m_clock;
    TimerEnvironment &m_environment;
    Translate m_translate;
    QPointer<PageTimers> m_timers;
    QString m_currentId;
    QHash<QString, std::deque<TimerExecutionResult>> m_runs;

    QListWidget *m_list;
    QLineEdit *m_name;
    QComboBox *m_type;
    QSpinBox *m_interval;
    QSpinBox *m_repeat;
    QCheckBox *m_enabled;
    QPlainTextEdit *m_script;
    QListWidget *m_log;
    QPushButton *m_remove;
    QPushButton *m_run;
    QPushButton *m_apply;
};

} // namespace velmora
