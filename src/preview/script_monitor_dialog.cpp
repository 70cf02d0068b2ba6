/*
 * Shows a page's timers as a tree, one top-level item per timer with its recent results as
 * children, and renders the same data as text for the clipboard. Both refresh() and report() read
 * the PageTimers object directly, so a copied report can be newer than the tree when automatic
 * update is off. The timers are held by a guarded pointer, and each reader checks it because they
 * may be destroyed while the dialog is open.
 */
#include "preview/script_monitor_dialog.h"

#include "core/i18n/message_catalog.h"
#include "runtime/behaviour/page_timers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString t(const char *key)
{
    return msg(QStringLiteral("runtime.scriptMonitor.") + QLatin1String(key));
}

QString timeText(std::optional<qint64> ms)
{
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
              : QStringLiteral("-");
}

// A success shows its output and a failure its error; if that text is empty, the "noLog" text
// takes its place.
QString resultLine(const TimerExecutionResult &r)
{
    const QString text = r.success ? r.output : r.error;
    return timeText(r.timestamp) + QLatin1Char(' ') + (r.success ? QStringLiteral("✅") : QStringLiteral("❌"))
           + QLatin1Char(' ') + (text.isEmpty() ? t("noLog") : text);
}

} // namespace

ScriptMonitorDialog::ScriptMonitorDialog(PageTimers *timers, QWidget *parent) : QDialog(parent), m_timers(timers)
{
    setWindowTitle(t("title"));
    resize(720, 420);
    auto *layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabels({t("name"), t("state"), t("runs"), t("lastRun"), t("interval")});
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_tree);
    m_auto = new QCheckBox(t("autoUpdate"), this);
    m_auto->setChecked(true);
    layout->addWidget(m_auto);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *copy = buttons->addButton(t("copy"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(report()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    m_refresh.setInterval(REFRESH_MS);
    connect(&m_refresh, &QTimer::timeout, this, &ScriptMonitorDialog::refresh);
    // The box was checked before this connection existed, so the handler did not run for it and
    // the timer is started explicitly below.
    connect(m_auto, &QCheckBox::toggled, this, [this](bool on) { on ? m_refresh.start() : m_refresh.stop(); });
    m_refresh.start();
    refresh();
}

QString ScriptMonitorDialog::intervalText(double ms)
{
    if (ms < 1000)
        return QString::number(ms) + QStringLiteral(" ms");
    const double seconds = ms / 1000;
    // Whole seconds drop the decimal: 2000 gives "2 s", 1500 gives "1.5 s", and 1960 is not whole,
    // so it rounds to "2.0 s".
    const bool whole = seconds == double(qint64(seconds));
    return (whole ? QString::number(qint64(seconds)) : QString::number(seconds, 'f', 1)) + QStringLiteral(" s");
}

void ScriptMonitorDialog::refresh()
{
    // The tree is rebuilt from nothing each time, so selection and collapsed items don't survive a
    // refresh.
    m_tree->clear();
    if (!m_timers) {
        m_tree->addTopLevelItem(new QTreeWidgetItem({t("empty")}));
        return;
    }
    const TimerManager &manager = m_timers->manager();
    const QList<TimerRecord> timers = m_timers->getAllTimers();
    if (timers.isEmpty())
        m_tree->addTopLevelItem(new QTreeWidgetItem({t("empty")}));
    for (const TimerRecord &timer : timers) {
        auto *item = new QTreeWidgetItem({timer.name, manager.isTimerRunning(timer.id) ? t("running") : t("stopped"),
                                          QString::number(timer.executeCount), timeText(timer.lastExecuteTime),
                                          intervalText(timer.interval)});
        const QList<TimerExecutionResult> logs = manager.getExecutionLogs(timer.id);
        // Walks back from the end of the log, where the newest result is: with 12 entries it adds
        // indices 11 down to 2.
        for (int i = int(logs.size()) - 1, shown = 0; i >= 0 && shown < RESULTS_SHOWN; --i, ++shown)
            item->addChild(new QTreeWidgetItem({resultLine(logs[i])}));
        m_tree->addTopLevelItem(item);
        // Expansion takes effect only for an item already in the tree, so this follows
        // addTopLevelItem.
        item->setExpanded(true);
    }
}

QString ScriptMonitorDialog::report() const
{
    QStringList lines;
    // Without timers the report is an empty string, not the "empty" text the tree shows.
    if (!m_timers)
        return {};
    const TimerManager &manager = m_timers->manager();
    for (const TimerRecord &timer : m_timers->getAllTimers()) {
        // The three strings fill %1 to %3 in one call; the run count then takes %4.
        lines << QStringLiteral("=== %1 [%2] | %3: %4 ===")
                     .arg(timer.name, manager.isTimerRunning(timer.id) ? t("running") : t("stopped"), t("runs"))
                     .arg(timer.executeCount);
        const QList<TimerExecutionResult> logs = manager.getExecutionLogs(timer.id);
        if (logs.isEmpty())
            lines << t("noLog");
        for (int i = int(logs.size()) - 1, shown = 0; i >= 0 && shown < RESULTS_SHOWN; --i, ++shown)
            lines << resultLine(logs[i]);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace velmora
