#pragma once

#include "core/base/result.h"
#include "scada-server/realtime/tag_simulator.h"

#include <QHash>

namespace velmora::server::realtime {

struct AlarmRule
{
    QString id;
    QString name;
    QString tagId;
    QString op; // ">", ">=", "<", "<=", "==", "!="
    double limit = 0;
    QString level = QStringLiteral("warning");
    QString message;

    static Result<AlarmRule> fromJSON(const QJsonObject &object);
};

// What an evaluation produced: "alarm:trigger" or "alarm:recovered".
struct AlarmEvent
{
    QString event;
    QString projectId;
    QJsonObject payload;
};

// Limit rules over simulated values: an alarm is raised when its condition
// becomes true and recovers when it becomes false again.
class AlarmRuleEngine
{
public:
    Status load(const QJsonArray &rules);
    QList<AlarmEvent> evaluate(const SimSample &sample);
    // Operator actions on an active alarm; the event to broadcast, or an error.
    Result<AlarmEvent> acknowledge(const QString &alarmId, const QString &by);
    Result<AlarmEvent> clear(const QString &alarmId, const QString &by);
    QList<QJsonObject> activeAlarms(const QString &projectId) const;
    // Standing alarms of every project.
    QList<QJsonObject> allActiveAlarms() const;

private:
    struct Active
    {
        QString alarmId;
        QString projectId;
        QJsonObject trigger;
    };
    QList<AlarmRule> m_rules;
    QHash<QString, Active> m_activeByRule;
    quint64 m_sequence = 0;
};

} // namespace velmora::server::realtime
