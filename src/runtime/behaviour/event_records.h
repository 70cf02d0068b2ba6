#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

namespace velmora {

class BaseGraphic;

// One action of an event handler (the graphic's `events` record).
struct EventAction
{
    QString id;
    QString actionType; // "api", "script", "customScript", "show", "hide", "change", "navigate", "alert"
    QString target;
    QJsonValue value;
    QJsonArray conditions; // of {id, field, operator, value}
    QString script;
    bool confirm = false; // tag writes: ask the operator first
    QString confirmMessage;

    static EventAction fromJSON(const QJsonObject &record);
    QJsonObject toJSON() const;
    // A new action as the editor makes it: "show", empty target and value, no conditions.
    static EventAction create(const QString &actionType = QStringLiteral("show"));
    // The action with its type changed; target and value reset for that type.
    EventAction retyped(const QString &actionType) const;
};

struct EventHandler
{
    QString id;
    QString eventType;
    std::vector<EventAction> actions;

    static EventHandler fromJSON(const QJsonObject &record);
    QJsonObject toJSON() const;
    static EventHandler create(const QString &eventType = QStringLiteral("click"));
};

namespace event_types {
inline constexpr char CLICK[] = "click";
inline constexpr char DBLCLICK[] = "dblclick";
inline constexpr char MOUSE_ENTER[] = "mouseenter";
inline constexpr char MOUSE_LEAVE[] = "mouseleave";
inline constexpr char VNODE_MOUNTED[] = "vnodeMounted";
inline constexpr char VNODE_BEFORE_MOUNT[] = "vnodeBeforeMount";
// DEBOUNCE_CONFIG: hover events wait 300 ms, the rest run at once.
int debounceMs(const QString &eventType);
bool isPointerEvent(const QString &eventType);
QStringList all();
QStringList actionTypes();
QStringList conditionOperators();
} // namespace event_types

// The graphic's handlers (in key order), whatever they are keyed by.
std::vector<EventHandler> eventHandlersOf(const BaseGraphic &graphic);
// The `events` change that stores `handlers` keyed by their ids.
QJsonObject eventsChange(const std::vector<EventHandler> &handlers);
QString newUuid();
// {"a": {"b": value}} from the path "a.b"; a leading "config.config" pair is dropped.
// `current` is the graphic's record ({"config": ...}); members it holds beside the path are kept.
QJsonObject nestedPropertyChange(QString path, const QJsonValue &value, const QJsonObject &current = {});

} // namespace velmora
