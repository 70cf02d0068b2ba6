/*
 * Keeps one AlarmEntry per alarm id, built from server payloads, and calls m_onChanged after a
 * change. trigger() adds or replaces an entry, while acknowledge(), clear() and recover() go
 * through setState(), which ignores unknown ids. Only recover() starts a removal timer, held in
 * m_removals under the same id, so code that replaces or drops alarms must also deal with that
 * timer.
 */
#include "data/realtime/ws_alarm_book.h"

#include "protocol/tag_value.h"

namespace velmora::realtime {

namespace {
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}
// Numeric and text ids give the same key: 42 and "42" both become "42". A missing id gives an
// empty string, which trigger() rejects.
QString alarmIdOf(const QJsonObject &payload)
{
    const QJsonValue id = payload.value(QLatin1String("alarmId"));
    return id.isDouble() ? QString::number(qint64(id.toDouble())) : id.toString();
}
} // namespace

WsAlarmBook::WsAlarmBook(Clock &clock, std::function<void()> onChanged) :
    m_clock(clock),
    m_onChanged(std::move(onChanged))
{
}

WsAlarmBook::~WsAlarmBook()
{
    // The timers capture this, so none may outlive the book.
    for (const auto &[id, timer] : m_removals)
        m_clock.cancel(timer);
}

void WsAlarmBook::trigger(const QJsonObject &payload)
{
    const QString id = alarmIdOf(payload);
    if (id.isEmpty())
        return;
    AlarmEntry entry;
    entry.alarmId = id;
    entry.ruleName = text(payload, "ruleName");
    entry.tagName = text(payload, "tagName");
    entry.level = text(payload, "level");
    if (entry.level.isEmpty())
        entry.level = QStringLiteral("warning");
    entry.value = payload.value(QLatin1String("value"));
    entry.message = text(payload, "message");
    entry.timestamp = readTimestamp(payload.value(QLatin1String("timestamp")), m_clock.nowMs());
    entry.state = QStringLiteral("active");
    // Without this cancel, an alarm recovered at 0 s, triggered again at 10 s and cleared at 20 s
    // would be deleted by the old timer at 30 s.
    if (auto it = m_removals.find(id); it != m_removals.end()) {
        m_clock.cancel(it->second);
        m_removals.erase(it);
    }
    // The whole entry is replaced, so acknowledgedBy and clearedBy from an earlier round are gone.
    m_alarms.insert(id, entry);
    m_onChanged();
}

void WsAlarmBook::acknowledge(const QJsonObject &payload)
{
    setState(alarmIdOf(payload), QStringLiteral("acknowledged"), text(payload, "acknowledgedBy"));
}

void WsAlarmBook::clear(const QJsonObject &payload)
{
    setState(alarmIdOf(payload), QStringLiteral("cleared"), text(payload, "clearedBy"));
}

void WsAlarmBook::recover(const QJsonObject &payload)
{
    const QString id = alarmIdOf(payload);
    if (!m_alarms.contains(id))
        return;
    setState(id, QStringLiteral("cleared"), QStringLiteral("system"));
    // A second recovery restarts the delay: recovered at 0 s and again at 20 s, the alarm goes at
    // 50 s.
    if (auto it = m_removals.find(id); it != m_removals.end())
        m_clock.cancel(it->second);
    m_removals[id] = m_clock.schedule(ALARM_REMOVAL_DELAY_MS, [this, id] {
        m_removals.erase(id);
        // Looked up again because the alarm may have been acknowledged during the delay; its state
        // is then no longer cleared and it stays.
        auto it = m_alarms.find(id);
        if (it != m_alarms.end() && it->state == QLatin1String("cleared")) {
            m_alarms.erase(it);
            m_onChanged();
        }
    });
}

void WsAlarmBook::setState(const QString &alarmId, const QString &state, const QString &by)
{
    auto it = m_alarms.find(alarmId);
    if (it == m_alarms.end())
        return;
    it->state = state;
    if (state == QLatin1String("acknowledged"))
        it->acknowledgedBy = by;
    else
        it->clearedBy = by;
    m_onChanged();
}

void WsAlarmBook::reset()
{
    for (const auto &[id, timer] : m_removals)
        m_clock.cancel(timer);
    m_removals.clear();
    if (!m_alarms.isEmpty()) {
        m_alarms.clear();
        m_onChanged();
    }
}

} // namespace velmora::realtime
