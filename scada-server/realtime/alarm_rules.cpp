/*
 * Checks simulated tag values against limit rules and turns changes of state into events for
 * broadcasting. Rules are loaded from JSON first; each sample is then compared with the rules of
 * its tag. A map from rule id to standing alarm is the shared state: evaluation adds and removes
 * entries, clearing removes them, and acknowledging and listing only read them. An event is
 * therefore produced when a condition starts or stops holding, not for each sample.
 */
#include "scada-server/realtime/alarm_rules.h"

#include <cmath>

namespace velmora::server::realtime {

namespace {
// The accepted operators; a new one needs a branch in holds() as well, whose final return treats
// whatever is left as "!=".
const QStringList OPERATORS{QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<"),
                            QStringLiteral("<="), QStringLiteral("=="), QStringLiteral("!=")};

bool holds(const QString &op, double value, double limit)
{
    if (op == QLatin1String(">"))
        return value > limit;
    if (op == QLatin1String(">="))
        return value >= limit;
    if (op == QLatin1String("<"))
        return value < limit;
    if (op == QLatin1String("<="))
        return value <= limit;
    // Equality is exact, with no tolerance, so it suits switches and whole numbers better than
    // computed fractions.
    if (op == QLatin1String("=="))
        return value == limit;
    return value != limit;
}
} // namespace

Result<AlarmRule> AlarmRule::fromJSON(const QJsonObject &o)
{
    AlarmRule rule;
    rule.id = o.value(QLatin1String("id")).toString();
    // The fallbacks chain: a missing name takes the id and a missing message takes the name, so
    // id, name and message must be read in this order.
    rule.name = o.value(QLatin1String("name")).toString(rule.id);
    rule.tagId = o.value(QLatin1String("tagId")).toString();
    rule.op = o.value(QLatin1String("op")).toString();
    // A missing limit, or one given as text, becomes NaN, which the isfinite test below refuses; a
    // default of 0 would pass as a real limit.
    rule.limit = o.value(QLatin1String("limit")).toDouble(std::nan(""));
    rule.level = o.value(QLatin1String("level")).toString(rule.level);
    rule.message = o.value(QLatin1String("message")).toString(rule.name);
    if (rule.id.isEmpty() || rule.tagId.isEmpty() || !OPERATORS.contains(rule.op) || !std::isfinite(rule.limit))
        return Result<AlarmRule>::failure(
            QStringLiteral("alarm rule needs id, tagId, an operator and a numeric limit"));
    return rule;
}

Status AlarmRuleEngine::load(const QJsonArray &rules)
{
    // Rules are gathered apart and added only once the whole array has parsed, so one bad rule
    // leaves the engine as it was. Rules from earlier loads stay.
    QList<AlarmRule> parsed;
    for (const QJsonValue &r : rules) {
        auto rule = AlarmRule::fromJSON(r.toObject());
        if (!rule)
            return Status::failure(rule.error());
        parsed.append(rule.takeValue());
    }
    m_rules.append(parsed);
    return Status();
}

// With "> 80", the values 79, 81, 85, 79 give nothing, a trigger, nothing and a recovery.
QList<AlarmEvent> AlarmRuleEngine::evaluate(const SimSample &sample)
{
    QList<AlarmEvent> events;
    // Text, null and other values cannot be compared with a limit; they raise nothing and leave
    // standing alarms as they are.
    if (!sample.value.isDouble() && !sample.value.isBool())
        return events;
    // Booleans count as 1 and 0, so a rule "== 0" can watch for a switch going off.
    const double value = sample.value.isBool() ? (sample.value.toBool() ? 1 : 0) : sample.value.toDouble();
    for (const AlarmRule &rule : std::as_const(m_rules)) {
        if (rule.tagId != sample.tagId)
            continue;
        const bool active = m_activeByRule.contains(rule.id);
        const bool now = holds(rule.op, value, rule.limit);
        if (now && !active) {
            // The running number gives each new raise its own id: rule "hot" may raise
            // "alarm-hot-1" and later "alarm-hot-2".
            const QString alarmId = QStringLiteral("alarm-%1-%2").arg(rule.id).arg(++m_sequence);
            QJsonObject payload{{QStringLiteral("alarmId"), alarmId},
                                {QStringLiteral("ruleName"), rule.name},
                                {QStringLiteral("tagName"), sample.tagName},
                                {QStringLiteral("level"), rule.level},
                                {QStringLiteral("value"), sample.value},
                                {QStringLiteral("message"), rule.message},
                                {QStringLiteral("timestamp"), double(sample.timestamp)}};
            // The payload is kept so that the listings can repeat the original trigger, with the
            // value and time at which the alarm was raised.
            m_activeByRule.insert(rule.id, Active{alarmId, sample.projectId, payload});
            events.append(AlarmEvent{QStringLiteral("alarm:trigger"), sample.projectId, payload});
        } else if (!now && active) {
            // Taking the entry out lets the rule trigger again later, while the copy still
            // supplies the alarm id and project for the event.
            const Active was = m_activeByRule.take(rule.id);
            events.append(AlarmEvent{QStringLiteral("alarm:recovered"), was.projectId,
                                     QJsonObject{{QStringLiteral("alarmId"), was.alarmId}}});
        }
    }
    return events;
}

Result<AlarmEvent> AlarmRuleEngine::acknowledge(const QString &alarmId, const QString &by)
{
    for (const Active &a : std::as_const(m_activeByRule)) {
        // Acknowledging removes nothing: the alarm stands until it recovers or is cleared. The map
        // is keyed by rule, so the alarm id has to be searched for.
        if (a.alarmId == alarmId)
            return AlarmEvent{QStringLiteral("alarm:acknowledged"), a.projectId,
                              QJsonObject{{QStringLiteral("alarmId"), alarmId},
                                          {QStringLiteral("acknowledgedBy"), by}}};
    }
    return Result<AlarmEvent>::failure(QStringLiteral("Alarm not found with id: ") + alarmId);
}

Result<AlarmEvent> AlarmRuleEngine::clear(const QString &alarmId, const QString &by)
{
    for (auto it = m_activeByRule.begin(); it != m_activeByRule.end(); ++it) {
        if (it->alarmId == alarmId) {
            // Copied first, because erasing the entry invalidates the iterator.
            const QString projectId = it->projectId;
            // The rule now counts as inactive, so if its condition still holds, the next sample
            // raises a new alarm with a new id.
            m_activeByRule.erase(it);
            return AlarmEvent{QStringLiteral("alarm:cleared"), projectId,
                              QJsonObject{{QStringLiteral("alarmId"), alarmId}, {QStringLiteral("clearedBy"), by}}};
        }
    }
    return Result<AlarmEvent>::failure(QStringLiteral("Alarm not found with id: ") + alarmId);
}

QList<QJsonObject> AlarmRuleEngine::activeAlarms(const QString &projectId) const
{
    // The order follows the hash and is not the order in which the alarms were raised.
    QList<QJsonObject> out;
    for (const Active &a : m_activeByRule) {
        if (a.projectId == projectId)
            out.append(a.trigger);
    }
    return out;
}

QList<QJsonObject> AlarmRuleEngine::allActiveAlarms() const
{
    QList<QJsonObject> out;
    for (const Active &a : m_activeByRule)
        out.append(a.trigger);
    return out;
}

} // namespace velmora::server::realtime
