/*
 * Keeps a page's timers in a map of slots, with a separate id list for their order, and runs their
 * scripts when their time comes. startTimer arms a timer whose end calls tick; tick hands the
 * script to the environment through run and arms the next wait, before the run for an interval
 * timer and after the script's end for a time-out timer. Each logged run gets a serial number, by
 * which a body that ends later finds its log entry again.
 */
#include "runtime/behaviour/timer_manager.h"

#include "core/graphics/error_service.h"
#include "core/page/base_page.h"
#include "runtime/js/js_engine.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmora {

namespace {

const QString kErrorContext = QStringLiteral("TimerManager.executeScriptInSandbox");

} // namespace

TimerManager::TimerManager(Clock &clock, TimerEnvironment &environment, ErrorService *errors, QObject *parent) :
    QObject(parent),
    m_clock(clock),
    m_environment(environment),
    m_errors(errors)
{
}

// The shared flag goes down before destroy(), so a script body that settles during the teardown or
// after it returns early instead of touching this object.
TimerManager::~TimerManager()
{
    *m_alive = false;
    destroy();
}

TimerManager::Slot *TimerManager::slot(const QString &id)
{
    const auto it = m_slots.find(id);
    return it == m_slots.end() ? nullptr : &it->second;
}

const TimerManager::Slot *TimerManager::slot(const QString &id) const
{
    const auto it = m_slots.find(id);
    return it == m_slots.end() ? nullptr : &it->second;
}

QList<TimerRecord> TimerManager::getAllTimers() const
{
    QList<TimerRecord> all;
    for (const QString &id : m_order)
        all << slot(id)->record;
    return all;
}

std::optional<TimerRecord> TimerManager::getTimer(const QString &id) const
{
    const Slot *s = slot(id);
    return s ? std::optional<TimerRecord>(s->record) : std::nullopt;
}

// Takes the highest number in use plus one, so gaps are not refilled: with 01 and 07 present the
// next is 08. Names that do not match the prefix and digits exactly are ignored, and with none
// left the result ends in 01. Two digits are a minimum, so 99 is followed by 100.
QString TimerManager::generateTimerName() const
{
    static const QRegularExpression numbered(QStringLiteral("^") + QString::fromUtf8(timer_defaults::NAME_PREFIX)
                                             + QStringLiteral("(\\d+)$"));
    int highest = 0;
    for (const auto &[id, s] : m_slots) {
        const auto match = numbered.match(s.record.name);
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return QString::fromUtf8(timer_defaults::NAME_PREFIX)
           + QStringLiteral("%1").arg(highest + 1, 2, 10, QLatin1Char('0'));
}

TimerRecord TimerManager::addTimer(const QJsonObject &config)
{
    TimerRecord timer;
    // An empty name after the merge shows that the config gave none; a number is then assigned
    // below.
    timer.name.clear();
    timer.script = timer_defaults::defaultScript();
    timer.merge(config);
    timer.id = withCounterIfTaken(generateTimerId(m_clock), [this](const QString &id) { return slot(id) != nullptr; });
    // A config copied from another timer may carry its history; the new timer starts with none.
    timer.lastExecuteTime.reset();
    timer.executeCount = 0;
    if (timer.name.isEmpty() || timer.name == QLatin1String(timer_defaults::NEW_TIMER_NAME))
        timer.name = generateTimerName();
    m_slots[timer.id].record = timer;
    m_order << timer.id;
    emit timersChanged();
    return timer;
}

bool TimerManager::updateTimer(const QString &id, const QJsonObject &changes)
{
    Slot *s = slot(id);
    if (!s)
        return false;
    const TimerRecord before = s->record;
    s->record.merge(changes);
    emit timersChanged();
    // A changed enabled flag starts or stops the timer, without a page when it starts. Other edits
    // restart it only if it is running and its period or type changed; a new script is simply read
    // from the record at the next run.
    if (s->record.enabled != before.enabled) {
        if (s->record.enabled)
            startTimer(id);
        else
            stopTimer(id);
    } else if (s->running && (s->record.interval != before.interval || s->record.type != before.type)) {
        // A running timer follows its new period at once.
        startTimer(id, s->running->page);
    }
    return true;
}

bool TimerManager::removeTimer(const QString &id)
{
    if (!slot(id))
        return false;
    // Stopping needs the slot, so it comes before the erase; it also ends the platform timers that
    // the script started.
    stopTimer(id);
    m_slots.erase(id);
    m_order.removeAll(id);
    emit timersChanged();
    return true;
}

bool TimerManager::enableTimer(const QString &id)
{
    Slot *s = slot(id);
    if (!s)
        return false;
    // Only the flag changes here; unlike updateTimer, this does not start the timer.
    s->record.enabled = true;
    emit timersChanged();
    return true;
}

bool TimerManager::disableTimer(const QString &id)
{
    Slot *s = slot(id);
    if (!s)
        return false;
    s->record.enabled = false;
    stopTimer(id);
    emit timersChanged();
    return true;
}

void TimerManager::startTimer(const QString &id, BasePage *page)
{
    Slot *s = slot(id);
    if (!s || !s->record.enabled)
        return;
    // A restart drops the old wait and the platform timers of earlier runs, so a timer never has
    // two waits side by side.
    stopTimer(id);
    s->running.emplace(Running{std::make_unique<SingleTimer>(m_clock), page, page != nullptr});
    arm(id);
    emit runningChanged(id, true);
}

void TimerManager::stopTimer(const QString &id)
{
    Slot *s = slot(id);
    if (!s)
        return;
    // Done even when the timer is not running, because executeTimer can run the script of a
    // stopped timer and leave platform timers behind.
    stopScriptTimers(*s);
    s->busyRun = 0;
    if (!s->running)
        return;
    s->running.reset();
    emit runningChanged(id, false);
}

void TimerManager::startAllTimers(BasePage *page)
{
    // Walks a copy of the order, since a slot connected to runningChanged may add or remove timers
    // meanwhile.
    for (const QString &id : QStringList(m_order))
        startTimer(id, page);
}

void TimerManager::stopAllTimers()
{
    for (const QString &id : QStringList(m_order))
        stopTimer(id);
}

bool TimerManager::isTimerRunning(const QString &id) const
{
    const Slot *s = slot(id);
    return s && s->running;
}

void TimerManager::arm(const QString &id)
{
    Slot *s = slot(id);
    // The interval is cut to whole milliseconds and kept at 1 or more: 0.4 becomes 0 and then 1,
    // while 1500.7 becomes 1500.
    const qint64 delay = std::max<qint64>(1, qint64(s->record.interval));
    s->running->timer->start(delay, [this, id] { tick(id); });
}

void TimerManager::tick(const QString &id)
{
    Slot *s = slot(id);
    if (!s || !s->running)
        return;
    BasePage *page = s->running->page;
    // The page pointer is null both for a timer started without a page and for one whose page was
    // destroyed; withPage tells the two apart.
    if (s->running->withPage && !page) {
        stopTimer(id); // its page is gone
        return;
    }
    if (!s->record.isTimeout()) {
        // Armed before the script runs, so the period does not grow by the script's run time, and
        // a script that stops its own timer also cancels this wait.
        arm(id);
        if (s->busyRun == 0)
            run(id, page, {});
        return;
    }
    run(id, page, [this, id](bool compileError) {
        Slot *s = slot(id);
        if (!s || !s->running)
            return;
        // run has already counted this run, so a repeatCount of 3 ends the chain when executeCount
        // reaches 3, and 0 ends it after one run. The count belongs to the record and is not reset
        // by startTimer.
        const auto limit = s->record.repeatCount;
        if (compileError || (limit && *limit >= 0 && s->record.executeCount >= *limit)) {
            // The chain ends; timers its script started run on until the timer is stopped.
            s->running.reset();
            emit runningChanged(id, false);
        } else {
            arm(id);
        }
    });
}

std::optional<TimerExecutionResult> TimerManager::executeTimer(const QString &id, BasePage *page)
{
    if (!slot(id))
        return std::nullopt;
    return run(id, page, {});
}

quint64 TimerManager::appendLog(Slot &s, const TimerExecutionResult &result)
{
    // Serials start at 1, which leaves 0 free to mean "no run" in busyRun. Past 100 entries the
    // oldest is dropped.
    const quint64 serial = m_nextSerial++;
    s.log.push_back({serial, result});
    while (s.log.size() > size_t(MAX_LOGS_PER_TIMER))
        s.log.pop_front();
    return serial;
}

TimerExecutionResult TimerManager::run(const QString &id, BasePage *page, std::function<void(bool)> settled)
{
    const auto notify = [&settled](bool compileError) {
        if (settled)
            settled(compileError);
    };
    TimerExecutionResult result;
    result.timestamp = m_clock.nowMs();
    TimerRunStart started = m_environment.start(slot(id)->record, page);
    // The script may have removed or reloaded timers; look again.
    Slot *s = slot(id);
    if (!s) {
        // The script removed its own timer: no slot is left to own its platform timers, so they
        // are stopped here, and nothing is logged.
        if (started.api)
            started.api->stopTimers();
        return result;
    }
    // Drops the script interfaces of earlier runs that have no active platform timers, or the list
    // would grow with every run.
    std::erase_if(s->apis, [](const auto &api) { return api->activeTimerCount() == 0; });
    if (started.api)
        s->apis.push_back(started.api);
    // A script that does not compile is logged as a failure but not counted: executeCount,
    // lastExecuteTime and timerExecuted are left alone.
    if (started.compileError) {
        result.success = false;
        result.error = started.error;
        appendLog(*s, result);
        emit logChanged(id);
        record(id, started.error);
        notify(true);
        return result;
    }
    result.output = started.output;
    s->record.lastExecuteTime = result.timestamp;
    ++s->record.executeCount;
    const quint64 serial = appendLog(*s, result);
    emit timerExecuted(id);
    emit logChanged(id);
    // An outcome is present if the body has already ended, whether by an error, without a promise,
    // or with a settled one; an empty outcome means it still waits.
    std::optional<JsOutcome> outcome;
    if (started.failed)
        outcome = JsOutcome::failure({JsError::Kind::Exception, started.error, id});
    else if (!started.pending.isValid())
        outcome = JsOutcome::success({});
    else
        outcome = m_environment.engine().settledOutcome(started.pending);
    if (outcome) {
        finishRun(id, serial, outcome->ok ? std::nullopt : std::optional<QString>(outcome->error.message));
        if (!outcome->ok) {
            result.success = false;
            result.error = outcome->error.message;
        }
        notify(false);
        return result;
    }
    // Marks the timer as busy, so tick skips interval runs until this body ends.
    s->busyRun = serial;
    m_environment.engine().whenSettled(started.pending, [this, alive = std::weak_ptr<bool>(m_alive), id, serial,
                                                         settled](const JsOutcome &done) {
        const auto guard = alive.lock();
        if (!guard || !*guard)
            return;
        // After a stop and restart the mark may belong to a newer run; only the run that set it
        // may clear it.
        if (Slot *s = slot(id); s && s->busyRun == serial)
            s->busyRun = 0;
        finishRun(id, serial, done.ok ? std::nullopt : std::optional<QString>(done.error.message));
        if (settled)
            settled(false);
    });
    return result;
}

void TimerManager::finishRun(const QString &id, quint64 serial, const std::optional<QString> &error)
{
    if (!error)
        return;
    Slot *s = slot(id);
    if (!s)
        return;
    // The entry may be gone, dropped by the cap or by clearExecutionLogs; the error is still
    // reported below.
    const auto entry = std::find_if(s->log.begin(), s->log.end(),
                                    [serial](const LogEntry &e) { return e.serial == serial; });
    if (entry != s->log.end()) {
        entry->result.success = false;
        entry->result.error = *error;
        emit logChanged(id);
    }
    record(id, *error);
}

void TimerManager::record(const QString &id, const QString &message)
{
    qWarning().noquote() << "Timer" << id << "execution error:" << message;
    if (m_errors)
        m_errors->handleError(ScriptError(message, id), kErrorContext);
}

void TimerManager::stopScriptTimers(Slot &s)
{
    for (const auto &api : s.apis)
        api->stopTimers();
    s.apis.clear();
}

QList<TimerExecutionResult> TimerManager::getExecutionLogs(const QString &id) const
{
    QList<TimerExecutionResult> results;
    if (const Slot *s = slot(id))
        for (const LogEntry &entry : s->log)
            results << entry.result;
    return results;
}

void TimerManager::clearExecutionLogs(const std::optional<QString> &id)
{
    for (auto &[timerId, s] : m_slots) {
        if (!id || *id == timerId) {
            s.log.clear();
            emit logChanged(timerId);
        }
    }
}

QJsonArray TimerManager::toJSON() const
{
    QJsonArray list;
    for (const QString &id : m_order)
        list.append(slot(id)->record.toJSON());
    return list;
}

void TimerManager::fromJSON(const QJsonArray &list)
{
    // Replaces the whole set: running timers are stopped first, and old slots and logs are
    // discarded.
    destroy();
    for (const QJsonValue &v : list) {
        if (!v.isObject())
            continue;
        const TimerRecord timer = TimerRecord::fromJSON(v.toObject(), m_clock);
        if (slot(timer.id))
            continue; // a duplicate id would make two timers one
        m_slots[timer.id].record = timer;
        m_order << timer.id;
    }
    emit timersChanged();
}

void TimerManager::destroy()
{
    stopAllTimers();
    m_slots.clear();
    m_order.clear();
}

} // namespace velmora
