#pragma once

#include <QDialog>
#include <QPointer>
#include <QTimer>

class QCheckBox;
class QTreeWidget;

namespace velmora {

class PageTimers;
struct TimerRecord;

// The preview's script monitor: the shown page's timers with their state,
// run count, last run, interval and latest ten results (newest first),
// refreshed every second while automatic update is on; the report copies as text.
class ScriptMonitorDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int REFRESH_MS = 1000;
    static constexpr int RESULTS_SHOWN = 10;

    ScriptMonitorDialog(PageTimers *timers, QWidget *parent = nullptr);

    // "<n> s" from a second on (one decimal unless whole), else "<n> ms".
    static QString intervalText(double ms);
    QString report() const;
    void refresh();

private:
    QPointer<PageTimers> m_timers;
    QTreeWidget *m_tree;
    QCheckBox *m_auto;
    QTimer m_refresh;
};

} // namespace velmora
