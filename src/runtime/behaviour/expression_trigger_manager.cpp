/*
 * Keeps triggers by id, each with its own debounce timer. Tag values come in from the bus or
 * through evaluate, and both go to schedule, which restarts the timer of each enabled trigger that
 * lists the tag. When the timer fires, check evaluates the expression and, if it holds, has the
 * script engine run the script. The trigger type string travels along to tell the script and the
 * failure message which way the value came.
 */
#include "runtime/behaviour/expression_trigger_manager.h"

#include "runtime/script/script_engine.h"

#include <QtDebug>

namespace velmora {

ExpressionTriggerManager::ExpressionTriggerManager(Clock &clock, ScriptEngine &engine) :
    m_clock(clock),
    m_engine(engine)
{
}

ExpressionTriggerManager::~ExpressionTriggerManager()
{
    destroy();
}

void ExpressionTriggerManager::setEventBus(EventBus *bus)
{
    // The old subscription must be removed while m_bus still points at the bus that issued it. Its
    // callback captures `this`, which is also why the destructor unsubscribes.
    if (m_bus && m_subscription)
        m_bus->off(QStringLiteral("data:changed"), m_subscription);
    m_subscription.reset();
    m_bus = bus;
    if (!bus)
        return;
    m_subscription = bus->on(QStringLiteral("data:changed"), [this](const QVariant &payload) {
        const QVariantMap data = payload.toMap();
        const QString tagId = data.value(QStringLiteral("tagId")).toString();
        if (!tagId.isEmpty())
            schedule(tagId, data.value(QStringLiteral("value")), QStringLiteral("datachange"));
    });
}

ExpressionTrigger ExpressionTriggerManager::registerTrigger(ExpressionTrigger config)
{
    // The first generated id at 5000 ms is "trigger_5000_1"; the counter separates triggers
    // registered in the same millisecond. The caller gets the id from the returned copy.
    if (config.id.isEmpty())
        config.id = QStringLiteral("trigger_%1_%2").arg(m_clock.nowMs()).arg(m_next++);
    config.lastEvaluatedAt.reset();
    config.lastTriggeredAt.reset();
    // Registering an existing id replaces the trigger along with its timer, so a check that was
    // waiting is dropped.
    m_triggers[config.id] = Entry{config, std::make_unique<SingleTimer>(m_clock)};
    return config;
}

bool ExpressionTriggerManager::unregisterTrigger(const QString &id)
{
    return m_triggers.erase(id) > 0;
}

void ExpressionTriggerManager::evaluate(const QString &tagId, const QVariant &value)
{
    schedule(tagId, value, QStringLiteral("expression"));
}

void ExpressionTriggerManager::schedule(const QString &tagId, const QVariant &value, const QString &triggerType)
{
    for (auto &[id, entry] : m_triggers) {
        if (!entry.trigger.enabled || !entry.trigger.tagIds.contains(tagId))
            continue;
        // This is the time the value arrived, not the time the expression runs. With a debounce of
        // 200 ms, values at 0 and 150 ms lead to one check at 350 ms with the second value. All
        // tags of a trigger share this one timer.
        entry.trigger.lastEvaluatedAt = m_clock.nowMs();
        entry.pending->start(entry.trigger.debounceMs,
                             [this, id = id, value, triggerType] { check(id, value, triggerType); });
    }
}

// The newline before the closing brackets ends a line comment in the expression: without it,
// "value > 5 // hot" would swallow them and fail to parse.
bool ExpressionTriggerManager::evaluateExpression(const QString &expression, const QVariant &value)
{
    // The expression sees the value as `value`; an error counts as false.
    return m_engine.evaluateCondition(QStringLiteral("((value) => (") + expression + QStringLiteral("\n))(data)"),
                                      value);
}

void ExpressionTriggerManager::check(const QString &triggerId, const QVariant &value, const QString &triggerType)
{
    // The timer callback carries the id and looks the trigger up again, rather than holding a
    // reference into the map.
    const auto it = m_triggers.find(triggerId);
    if (it == m_triggers.end() || !evaluateExpression(it->second.trigger.expression, value))
        return;
    // Set before the script starts, so a run that fails counts as triggered too.
    it->second.trigger.lastTriggeredAt = m_clock.nowMs();
    // Copied because the trigger may be unregistered before the script finishes and the callback
    // reports.
    const QString scriptId = it->second.trigger.scriptId;
    const QString prefix = triggerType == QLatin1String("datachange")
                               ? QStringLiteral("ExpressionTrigger[datachange]: script %1 failed:")
                               : QStringLiteral("ExpressionTrigger: script %1 execution failed:");
    m_engine.executeAsync(scriptId, triggerType, [prefix, scriptId](const ExecutionResult &result) {
        if (!result.success)
            qWarning().noquote() << prefix.arg(scriptId) << result.error;
    });
}

QList<ExpressionTrigger> ExpressionTriggerManager::getAll() const
{
    QList<ExpressionTrigger> all;
    for (const auto &[id, entry] : m_triggers)
        all << entry.trigger;
    return all;
}

void ExpressionTriggerManager::destroy()
{
    // Unsubscribing comes first, so no further bus event can reach the triggers; clearing the map
    // then drops their timers.
    setEventBus(nullptr);
    m_triggers.clear();
}

} // namespace velmora
