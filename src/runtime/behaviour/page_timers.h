#pragma once

#include "core/page/base_page.h"
#include "runtime/behaviour/timer_manager.h"

#include <QObject>
#include <QPointer>

namespace velmora {

// The timer operations of one page: a TimerManager loaded from the page's
// timer records, whose edits go back into the page (marking it changed) and
// whose run counts are kept with it. A child of the page: its timers stop when
// the page goes away.
class PageTimers : public QObject
{
    Q_OBJECT
public:
    PageTimers(BasePage &page, Clock &clock, TimerEnvironment &environment, ErrorService *errors = nullptr);

    TimerManager &manager() { return m_manager; }
    BasePage *page() const { return m_page; }

    TimerRecord addTimer(const QJsonObject &config = {});
    bool updateTimer(const QString &id, const QJsonObject &changes);
    bool removeTimer(const QString &id);
    bool enableTimer(const QString &id);
    bool disableTimer(const QString &id);
    std::optional<TimerRecord> getTimer(const QString &id) const { return m_manager.getTimer(id); }
    QList<TimerRecord> getAllTimers() const { return m_manager.getAllTimers(); }

    // Every enabled timer, with the page.
    void startTimers();
    void stopTimers() { m_manager.stopAllTimers(); }
    void startTimer(const QString &id) { m_manager.startTimer(id, m_page); }
    void stopTimer(const QString &id) { m_manager.stopTimer(id); }
    std::optional<TimerExecutionResult> executeTimerScript(const QString &id)
    {
        return m_manager.executeTimer(id, m_page);
    }
    // Loads the page's records again (after the page was reloaded).
    void reload();

private:
    void store(bool markDirty);
    // Saves an edit that took place; answers whether it did.
    bool stored(bool edited);

    QPointer<BasePage> m_page;
    TimerManager m_manager;
};

} // namespace velmora
