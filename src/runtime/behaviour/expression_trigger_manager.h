#pragma once

#include "core/base/clock.h"
#include "core/graphics/event_bus.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>

namespace velmora {

class ScriptEngine;

struct ExpressionTrigger
{
    QString id;
    QString scriptId;   // registered with the script engine
    QString expression; // over `value`
    QStringList tagIds;
    qint64 debounceMs = 0;
    bool enabled = true;
    std::optional<qint64> lastEvaluatedAt;
    std::optional<qint64> lastTriggeredAt;
};

// Starts registered scripts when a tag's value satisfies an expression; each
// trigger waits `debounceMs` after the latest value before it evaluates.
class ExpressionTriggerManager
{
public:
    ExpressionTriggerManager(Clock &clock, ScriptEngine &engine);
    ~ExpressionTriggerManager();

    // Follows "data:changed" ({tagId, value}) on `bus`; null unsubscribes.
    void setEventBus(EventBus *bus);
    ExpressionTrigger registerTrigger(ExpressionTrigger config);
    bool unregisterTrigger(const QString &id);
    void evaluate(const QString &tagId, const QVariant &value);
    bool evaluateExpression(const QString &expression, const QVariant &value);
    QList<ExpressionTrigger> getAll() const;
    void destroy();

private:
    void schedule(const QString &tagId, const QVariant &value, const QString &triggerType);
    void check(const QString &triggerId, const QVariant &value, const QString &triggerType);

    struct Entry
    {
        ExpressionTrigger trigger;
        std::unique_ptr<SingleTimer> pending;
    };
    Clock &m_clock;
    ScriptEngine &m_engine;
    std::map<QString, Entry> m_triggers;
    EventBus *m_bus = nullptr; // outlives the manager (the window's bus)
    EventHandle m_subscription;
    int m_next = 1;
};

} // namespace velmora
