#pragma once

#include "core/base/clock.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <map>

namespace velmora::realtime {

struct AlarmEntry
{
    QString alarmId;
    QString ruleName;
    QString tagName;
    QString level;
    QJsonValue value;
    QString message;
    qint64 timestamp = 0;
    QString state; // "active", "acknowledged", "cleared"
    QString acknowledgedBy;
    QString clearedBy;
};

// Active alarms as announced by the server; recovered alarms are removed
// after a grace period unless something else happened to them.
class WsAlarmBook
{
public:
    static constexpr qint64 ALARM_REMOVAL_DELAY_MS = 30000;

    WsAlarmBook(Clock &clock, std::function<void()> onChanged);
    ~WsAlarmBook();

    void trigger(const QJsonObject &payload);
    void acknowledge(const QJsonObject &payload);
    void clear(const QJsonObject &payload);
    void recover(const QJsonObject &payload);
    void reset();

    const QMap<QString, AlarmEntry> &alarms() const { return m_alarms; }

private:
    void setState(const QString &alarmId, const QString &state, const QString &by);

    Clock &m_clock;
    std::function<void()> m_onChanged;
    QMap<QString, AlarmEntry> m_alarms;
    std::map<QString, Clock::TimerId> m_removals;
};

} // namespace velmora::realtime
