/*
 * Keeps a page's stored timer records and a live TimerManager in step. Records are read from the
 * page at construction and on reload(); after that the manager holds the working state, and
 * successful edits as well as executed timers write its whole list back. Loading alone starts
 * nothing here: startTimers() does, handing over the page.
 */
#include "runtime/behaviour/page_timers.h"

#include "core/page/base_page.h"

namespace velmora {

PageTimers::PageTimers(BasePage &page, Clock &clock, TimerEnvironment &environment, ErrorService *errors) :
    QObject(&page),
    m_page(&page),
    m_manager(clock, environment, errors)
{
    m_manager.fromJSON(page.timers());
    // An execution alters the timer's record too, so it is stored, but with markDirty false:
    // running a page is not an edit of it.
    connect(&m_manager, &TimerManager::timerExecuted, this, [this] { store(false); });
}

void PageTimers::reload()
{
    if (m_page)
        m_manager.fromJSON(m_page->timers());
}

bool PageTimers::stored(bool edited)
{
    if (edited)
        store(true);
    return edited;
}

void PageTimers::store(bool markDirty)
{
    if (m_page)
        m_page->setTimers(m_manager.toJSON(), markDirty);
}

TimerRecord PageTimers::addTimer(const QJsonObject &config)
{
    TimerRecord timer = m_manager.addTimer(config);
    store(true);
    return timer;
}

bool PageTimers::updateTimer(const QString &id, const QJsonObject &changes)
{
    const bool done = m_manager.updateTimer(id, changes);
    if (!done)
        return false;
    // A timer of a page runs with its page, also when an edit enables it.
    if (m_manager.isTimerRunning(id))
        m_manager.startTimer(id, m_page);
    store(true);
    return true;
}

bool PageTimers::removeTimer(const QString &id)
{
    return stored(m_manager.removeTimer(id));
}

bool PageTimers::enableTimer(const QString &id)
{
    return stored(m_manager.enableTimer(id));
}

bool PageTimers::disableTimer(const QString &id)
{
    return stored(m_manager.disableTimer(id));
}

void PageTimers::startTimers()
{
    m_manager.startAllTimers(m_page);
}

} // namespace velmora
