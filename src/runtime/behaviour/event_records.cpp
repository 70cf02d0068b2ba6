/*
 * Converts event handlers and their actions between JSON records and structs, and builds the JSON
 * changes that write edits back to a graphic. Reading is lenient: a missing or mistyped member
 * becomes a default value. eventHandlersOf is the way in from a graphic and eventsChange the way
 * back, while nestedPropertyChange separately builds a partial record for one dotted path. The
 * event_types functions list the names that records may carry and tell pointer events and hover
 * delays apart.
 */
#include "runtime/behaviour/event_records.h"

#include "core/graphics/base_graphic.h"

#include <QStringList>
#include <QUuid>

namespace velmora {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

// `base` with `value` at `parts`, keeping every other member on the way.
QJsonValue withValueAt(const QJsonValue &base, QStringList parts, const QJsonValue &value)
{
    if (parts.isEmpty())
        return value;
    // Each level takes one part and rebuilds its object around the result of the next. With {"x":
    // 1}, the parts y and z and the value 5 this gives {"x": 1, "y": {"z": 5}}. Anything on the
    // way that is not an object is replaced by one.
    QJsonObject object = base.toObject();
    const QString key = parts.takeFirst();
    object.insert(key, withValueAt(object.value(key), parts, value));
    return object;
}

} // namespace

QJsonObject nestedPropertyChange(QString path, const QJsonValue &value, const QJsonObject &current)
{
    // Both words go, so "config.config.width" is handled as "width". The bare path "config.config"
    // has no final dot and stays as it is.
    if (path.startsWith(QLatin1String("config.config.")))
        path = path.mid(int(qstrlen("config.config.")));
    QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // An empty path, or one made of dots alone, gives an empty change.
    if (parts.isEmpty())
        return {};
    // One or two parts need nothing from `current`: for "config.width" the one-level merge itself
    // keeps the siblings of width.
    if (parts.size() < 3)
        return withValueAt(QJsonValue(), parts, value).toObject();
    // The update merges one level deep ("config.customProps" replaces the whole record): the
    // level below carries the current members, so setting one property keeps its siblings.
    const QString top = parts.takeFirst();
    const QString member = parts.takeFirst();
    // For "config.customProps.color" set to "red", where customProps holds {"size": 2}, `kept` is
    // {"size": 2} and the change carries both size and color. Other members of config are left
    // out, since the merge keeps them.
    const QJsonValue kept = current.value(top).toObject().value(member);
    return {{top, QJsonObject{{member, withValueAt(kept, parts, value)}}}};
}

EventAction EventAction::fromJSON(const QJsonObject &record)
{
    EventAction a;
    a.id = record.value(QLatin1String("id")).toString();
    a.actionType = record.value(QLatin1String("actionType")).toString();
    a.target = record.value(QLatin1String("target")).toString();
    // A missing value stays undefined here, which differs from a stored null; toJSON writes it as
    // an empty string.
    a.value = record.value(QLatin1String("value"));
    a.conditions = record.value(QLatin1String("conditions")).toArray();
    a.script = record.value(QLatin1String("script")).toString();
    a.confirm = record.value(QLatin1String("confirm")).toBool();
    a.confirmMessage = record.value(QLatin1String("confirmMessage")).toString();
    return a;
}

QJsonObject EventAction::toJSON() const
{
    // Putting an undefined value into a QJsonObject removes the key, so it is replaced by "" to
    // keep "value" in the record.
    QJsonObject record{{"id", id},
                       {"actionType", actionType},
                       {"target", target},
                       {"value", value.isUndefined() ? QJsonValue(QString()) : value},
                       {"conditions", conditions}};
    // A customScript record carries its script even when empty. The optional members are otherwise
    // left out at their defaults, which fromJSON restores.
    if (!script.isEmpty() || actionType == QLatin1String("customScript"))
        record.insert(QStringLiteral("script"), script);
    if (confirm)
        record.insert(QStringLiteral("confirm"), true);
    if (!confirmMessage.isEmpty())
        record.insert(QStringLiteral("confirmMessage"), confirmMessage);
    return record;
}

EventAction EventAction::create(const QString &actionType)
{
    EventAction a;
    a.id = newUuid();
    a.actionType = actionType;
    // A null QString makes a JSON string, so the new action's value is "" and not undefined.
    a.value = QString();
    return a;
}

// Id, conditions, script and confirmation are copied. Types without a branch below also keep
// target and value, so going from "show" to "hide" still points at the same graphic.
EventAction EventAction::retyped(const QString &type) const
{
    EventAction a = *this;
    a.actionType = type;
    if (type == QLatin1String("api")) {
        a.target.clear();
        a.value = QJsonObject();
    } else if (type == QLatin1String("script")) {
        a.target = QStringLiteral("setProperty");
        a.value = QJsonObject();
    } else if (type == QLatin1String("customScript")) {
        a.target.clear();
        a.value = QString();
    }
    return a;
}

EventHandler EventHandler::fromJSON(const QJsonObject &record)
{
    EventHandler h;
    h.id = record.value(QLatin1String("id")).toString();
    h.eventType = record.value(QLatin1String("eventType")).toString();
    // Entries that are not objects are dropped. The array order is kept, and it is the order in
    // which the engine runs the actions.
    for (const QJsonValue &action : record.value(QLatin1String("actions")).toArray())
        if (action.isObject())
            h.actions.push_back(EventAction::fromJSON(action.toObject()));
    return h;
}

QJsonObject EventHandler::toJSON() const
{
    QJsonArray list;
    for (const EventAction &a : actions)
        list.append(a.toJSON());
    return {{"id", id}, {"eventType", eventType}, {"actions", list}};
}

// The new handler has no actions, and the engine skips it until it gets one.
EventHandler EventHandler::create(const QString &eventType)
{
    return {newUuid(), eventType, {}};
}

int event_types::debounceMs(const QString &eventType)
{
    return eventType == QLatin1String(MOUSE_ENTER) || eventType == QLatin1String(MOUSE_LEAVE) ? 300 : 0;
}

// Lifecycle types are left out, so the engine does not register them; they arrive through
// triggerLifecycleEvent.
bool event_types::isPointerEvent(const QString &eventType)
{
    return eventType == QLatin1String(CLICK) || eventType == QLatin1String(DBLCLICK)
           || eventType == QLatin1String(MOUSE_ENTER) || eventType == QLatin1String(MOUSE_LEAVE);
}

QStringList event_types::all()
{
    return {QLatin1String(CLICK),       QLatin1String(DBLCLICK),      QLatin1String(MOUSE_ENTER),
            QLatin1String(MOUSE_LEAVE), QLatin1String(VNODE_MOUNTED), QLatin1String(VNODE_BEFORE_MOUNT)};
}

// These names must match the branches of EventExecutionEngine::execute; a name without a branch
// there does nothing when run.
QStringList event_types::actionTypes()
{
    return {QStringLiteral("api"),  QStringLiteral("script"), QStringLiteral("customScript"), QStringLiteral("show"),
            QStringLiteral("hide"), QStringLiteral("change"), QStringLiteral("navigate"),     QStringLiteral("alert")};
}

// Each name has a branch in the engine's condition test, where an unknown operator counts as not
// met.
QStringList event_types::conditionOperators()
{
    return {QStringLiteral("equal"),    QStringLiteral("notEqual"),           QStringLiteral("greaterThan"),
            QStringLiteral("lessThan"), QStringLiteral("greaterThanOrEqual"), QStringLiteral("lessThanOrEqual"),
            QStringLiteral("contains"), QStringLiteral("notContains")};
}

std::vector<EventHandler> eventHandlersOf(const BaseGraphic &graphic)
{
    std::vector<EventHandler> handlers;
    const auto &events = graphic.events();
    if (!events)
        return handlers;
    const QJsonObject byKey = events->value(QLatin1String("eventHandlers")).toObject();
    for (auto it = byKey.constBegin(); it != byKey.constEnd(); ++it) {
        if (!it->isObject())
            continue;
        EventHandler h = EventHandler::fromJSON(it->toObject());
        // A record without its own id takes the key it is stored under, so an edited list can
        // still identify it.
        if (h.id.isEmpty())
            h.id = it.key();
        handlers.push_back(std::move(h));
    }
    return handlers;
}

// An empty list gives {"events": []}, which is still a change and not an empty object.
QJsonObject eventsChange(const std::vector<EventHandler> &handlers)
{
    QJsonArray list;
    for (const EventHandler &h : handlers)
        list.append(h.toJSON());
    return {{"events", list}};
}

} // namespace velmora
