#pragma once

#include "core/base/clock.h"
#include "core/graphics/base_graphic.h"
#include "runtime/behaviour/action_executor.h"
#include "runtime/behaviour/event_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>

#include <memory>
#include <unordered_map>

namespace velmora {

// Where a pointer event happened, for the execution context.
struct PointerEventInfo
{
    QPointF client; // in the view
    QPointF page;   // in page units
};

// Runs the event handlers of a page's graphics: pointer events arrive from
// the view for registered graphics, hover events wait 300 ms in one slot per
// graphic (a later hover event replaces the waiting one), each action runs
// when all its conditions hold, and a failing action never stops the next.
class EventExecutionEngine
{
public:
    explicit EventExecutionEngine(Clock &clock);
    ~EventExecutionEngine();

    // The executor is not owned; null returns to doing nothing.
    void setExecutor(ActionExecutor *executor);
    void setDebug(bool enabled) { m_debug = enabled; }

    void registerGraphicEvents(const GraphicPtr &graphic);
    void unregisterGraphicEvents(const QString &graphicId);
    bool isRegistered(const QString &graphicId, const QString &eventType) const;
    // A pointer event on a graphic; ignored when the graphic has no listener for it.
    void handlePointerEvent(const QString &graphicId, const QString &eventType, const PointerEventInfo &pointer = {});
    void triggerLifecycleEvent(const BaseGraphic &graphic, const QString &eventType);
    void clear();

    static bool evaluateConditions(const QJsonArray &conditions, const QJsonObject &context);
    void executeActions(const std::vector<EventAction> &actions, const QJsonObject &context);
    static QJsonObject buildContext(const BaseGraphic &graphic, const QString &eventType, qint64 timestamp,
                                    const std::optional<PointerEventInfo> &pointer);

private:
    struct Registration
    {
        std::weak_ptr<BaseGraphic> graphic;
        QStringList eventTypes;
        std::unique_ptr<SingleTimer> pending;
    };
    void run(const BaseGraphic &graphic, const QString &eventType, const std::optional<PointerEventInfo> &pointer);
    void execute(const EventAction &action, const QJsonObject &context);

    Clock &m_clock;
    ActionExecutor m_noop;
    ActionExecutor *m_executor = &m_noop;
    bool m_debug = false;
    std::unordered_map<QString, Registration> m_registrations;
};

} // namespace velmora
