/*
 * Lists the timers of the shown page, edits the chosen one and runs its script on request.
 * showSelection() picks the page's PageTimers and listens to its manager; refreshList() leads on
 * to refreshEditor() and refreshLog(), so one call redraws list, fields and log. m_currentId ties
 * these together and is empty when no timer is chosen. Field edits reach the record only through
 * applyEdits(), while m_runs keeps the results of test runs made here, by timer id.
 */
#include "editor/behaviour/timer_tab.h"

#include "stores/page_edit_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmora {

TimerTab::TimerTab(Clock &clock, TimerEnvironment &environment, Translate translate, QWidget *parent) :
    QWidget(parent),
    m_clock(clock),
    m_environment(environment),
    m_translate(orFallback(std::move(translate)))
{
    const auto t = [this](const char *key, const char *fallback) {
        return m_translate(QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(t("timerPanel.addTimer", "Add Timer"), this);
    m_remove = new QPushButton(t("timerPanel.deleteTimer", "Delete"), this);
    m_run = new QPushButton(t("timerPanel.testRun", "Test Run"), this);
    buttons->addWidget(add);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_run);
    layout->addLayout(buttons);

    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_type = new QComboBox(this);
    m_type->addItem(t("timerPanel.interval", "Interval"), QStringLiteral("interval"));
    m_type->addItem(t("timerPanel.timeout", "Timeout"), QStringLiteral("timeout"));
    m_interval = new QSpinBox(this);
    m_interval->setRange(1, 24 * 3600 * 1000);
    m_interval->setSuffix(QStringLiteral(" ms"));
    m_repeat = new QSpinBox(this);
    // A spin box shows its special text at the minimum, so -1 reads as Unlimited while 0 stays a
    // plain number.
    m_repeat->setRange(-1, 1'000'000);
    m_repeat->setSpecialValueText(t("timerPanel.unlimited", "Unlimited"));
    m_enabled = new QCheckBox(this);
    m_script = new QPlainTextEdit(this);
    form->addRow(t("timerPanel.name", "Name"), m_name);
    form->addRow(t("timerPanel.type", "Type"), m_type);
    form->addRow(t("timerPanel.intervalMs", "Interval"), m_interval);
    form->addRow(t("timerPanel.repeatCount", "Repeat Count"), m_repeat);
    form->addRow(t("timerPanel.enabled", "Enabled"), m_enabled);
    form->addRow(t("timerPanel.script", "Script"), m_script);
    layout->addLayout(form);
    m_apply = new QPushButton(t("common.apply", "Apply"), this);
    layout->addWidget(m_apply);
    m_log = new QListWidget(this);
    layout->addWidget(m_log);

    connect(add, &QPushButton::clicked, this, &TimerTab::addTimer);
    connect(m_remove, &QPushButton::clicked, this, &TimerTab::removeCurrentTimer);
    connect(m_run, &QPushButton::clicked, this, &TimerTab::runCurrentTimer);
    connect(m_apply, &QPushButton::clicked, this, &TimerTab::applyEdits);
    // The row is -1 when no item is current, and item(-1) is null.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            selectTimer(m_list->item(row)->data(Qt::UserRole).toString());
    });
    showSelection(nullptr);
}

void TimerTab::showSelection(PageEditState *state)
{
    PageTimers *timers = nullptr;
    if (state) {
        BasePage &page = state->page();
        // Reuses the PageTimers already under the page, so showing the page again finds the same
        // timers; one is created only when there is none.
        timers = page.findChild<PageTimers *>(QString(), Qt::FindDirectChildrenOnly);
        if (!timers)
            timers = new PageTimers(page, m_clock, m_environment);
    }
    // An unchanged PageTimers keeps its connections and the chosen timer; connecting again would
    // run each slot twice per signal.
    if (timers != m_timers) {
        // Must come before m_timers is replaced, or the previous manager would go on refreshing
        // this tab.
        if (m_timers)
            disconnect(&m_timers->manager(), nullptr, this, nullptr);
        m_timers = timers;
        m_currentId.clear();
        if (m_timers) {
            connect(&m_timers->manager(), &TimerManager::timersChanged, this, &TimerTab::refreshList);
            connect(&m_timers->manager(), &TimerManager::timerExecuted, this, &TimerTab::refreshList);
            connect(&m_timers->manager(), &TimerManager::logChanged, this, &TimerTab::onLogChanged);
        }
    }
    setEnabled(m_timers != nullptr);
    refreshList();
}

void TimerTab::refreshList()
{
    // Reselecting a row would otherwise raise currentRowChanged and call selectTimer() in the
    // middle of the rebuild.
    const QSignalBlocker block(m_list);
    m_list->clear();
    if (m_timers) {
        for (const TimerRecord &timer : m_timers->getAllTimers()) {
            // A disabled timer named Poll with an interval of 1000 and 3 executions reads "⏸ Poll
            // · 1000 ms · 3".
            const QString text = QStringLiteral("%1%2 · %3 ms · %4")
                                     .arg(timer.enabled ? QString() : QStringLiteral("⏸ "), timer.name)
                                     .arg(timer.interval)
                                     .arg(timer.executeCount);
            auto *item = new QListWidgetItem(text, m_list);
            item->setData(Qt::UserRole, timer.id);
            if (timer.id == m_currentId)
                m_list->setCurrentItem(item);
        }
    }
    // The chosen timer may have been removed since the last refresh; its id is dropped before the
    // editor looks it up.
    if (m_timers && !m_timers->getTimer(m_currentId))
        m_currentId.clear();
    refreshEditor();
}

void TimerTab::refreshEditor()
{
    const auto timer = m_timers ? m_timers->getTimer(m_currentId) : std::nullopt;
    for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_type, m_interval, m_repeat, m_enabled, m_script,
                                                       m_remove, m_run, m_apply})
        w->setEnabled(timer.has_value());
    // Without a timer a default record fills the fields, which are disabled at the same time.
    const TimerRecord shown = timer.value_or(TimerRecord{});
    m_name->setText(shown.name);
    m_type->setCurrentIndex(shown.isTimeout() ? 1 : 0);
    m_interval->setValue(int(shown.interval));
    // A missing count and any value below -1 become -1, shown as Unlimited; 5 stays 5.
    m_repeat->setValue(shown.repeatCount ? std::max(-1, *shown.repeatCount) : -1);
    m_enabled->setChecked(shown.enabled);
    m_script->setPlainText(shown.script);
    refreshLog();
}

void TimerTab::refreshLog()
{
    m_log->clear();
    const auto found = m_runs.constFind(m_currentId);
    if (found == m_runs.cend())
        return;
    // Runs are stored oldest first, so walking backwards puts the newest on top.
    for (auto it = found->crbegin(); it != found->crend(); ++it) {
        const QString time = QDateTime::fromMSecsSinceEpoch(it->timestamp).toString(QStringLiteral("HH:mm:ss"));
        m_log->addItem(QStringLiteral("%1 %2 %3")
                           .arg(time, it->success ? QStringLiteral("✅") : QStringLiteral("❌"),
                                it->success ? it->output : it->error));
    }
}

void TimerTab::onLogChanged(const QString &id)
{
    // A failure after the script waited turns the run's entry later.
    const auto runs = m_runs.find(id);
    // Only a timer with a test run kept here has an entry to correct.
    if (!m_timers || runs == m_runs.end() || runs->empty())
        return;
    const auto logs = m_timers->manager().getExecutionLogs(id);
    // Equal timestamps identify the manager's last log as the last run kept here, so it replaces
    // that entry. A log with another timestamp belongs to a different run and changes nothing.
    if (!logs.isEmpty() && logs.back().timestamp == runs->back().timestamp)
        runs->back() = logs.back();
    if (id == m_currentId)
        refreshLog();
}

void TimerTab::selectTimer(const QString &id)
{
    m_currentId = id;
    refreshEditor();
}

void TimerTab::addTimer()
{
    if (!m_timers)
        return;
    const TimerRecord timer = m_timers->addTimer(
        {{"name", m_translate(QStringLiteral("timerPanel.newTimer"), QStringLiteral("New Timer"))},
         {"enabled", true},
         {"type", "interval"},
         {"interval", 1000},
         {"script",
          QString(QStringLiteral("// ")
                  + m_translate(QStringLiteral("timerPanel.scriptHint"), QStringLiteral("Write your script here")))}});
    // The id is known only once addTimer() returns, so a refresh signalled from within it cannot
    // select the new row; the call below does.
    m_currentId = timer.id;
    refreshList();
}

void TimerTab::removeCurrentTimer()
{
    if (m_timers && m_timers->removeTimer(m_currentId)) {
        m_runs.remove(m_currentId);
        m_currentId.clear();
        refreshList();
    }
}

void TimerTab::applyEdits()
{
    if (!m_timers || !m_timers->getTimer(m_currentId))
        return;
    // All fields are read before the call, so a refresh signalled from inside updateTimer() cannot
    // reset them first.
    m_timers->updateTimer(m_currentId, {{"name", m_name->text()},
                                        {"type", m_type->currentData().toString()},
                                        {"interval", m_interval->value()},
                                        {"repeatCount", m_repeat->value()},
                                        {"enabled", m_enabled->isChecked()},
                                        {"script", m_script->toPlainText()}});
    // The editor does not run timers: enabling only marks them for the page's start.
    m_timers->stopTimer(m_currentId);
    refreshList();
}

void TimerTab::runCurrentTimer()
{
    if (!m_timers)
        return;
    // A copy, because signals raised during the run reach refreshList(), which can clear
    // m_currentId.
    const QString id = m_currentId;
    const auto result = m_timers->executeTimerScript(id);
    if (!result)
        return;
    auto &runs = m_runs[id];
    runs.push_back(*result);
    // Drops the oldest runs from the front until MAX_PANEL_LOGS remain.
    while (runs.size() > size_t(MAX_PANEL_LOGS))
        runs.pop_front();
    // A refresh during the run came before this result was stored, so the log has to be drawn
    // again.
    refreshList();
}

} // namespace velmora
