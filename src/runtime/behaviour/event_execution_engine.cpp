/*
 * Turns pointer and lifecycle events on graphics into calls on an ActionExecutor. A pointer event
 * passes if its graphic is registered for that type, then reaches run at once or after the
 * graphic's debounce timer; a lifecycle event goes straight to run without registration. run reads
 * the handlers afresh from the graphic and builds a JSON context for each matching one, against
 * which executeActions tests conditions before execute picks the executor call. The helpers at the
 * top give those conditions JavaScript's conversion and comparison rules.
 */
#include "runtime/behaviour/event_execution_engine.h"

#include "core/base/js_number.h"

#include <QJsonDocument>
#include <QtDebug>

#include <cmath>
#include <exception>

namespace velmora {

namespace {

// JavaScript's ToNumber for JSON values.
double toNumber(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Double:
        return v.toDouble();
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    case QJsonValue::Null:
        return 0;
    case QJsonValue::String: {
        const QString s = v.toString().trimmed();
        // A blank string counts as 0, so a field holding "  " is lessThan 1.
        if (s.isEmpty())
            return 0;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok)
            return d;
        if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            const qlonglong h = s.mid(2).toLongLong(&ok, 16);
            if (ok)
                return double(h);
        }
        return s == QLatin1String("Infinity") ? INFINITY : s == QLatin1String("-Infinity") ? -INFINITY : NAN;
    }
    case QJsonValue::Array: {
        const QJsonArray a = v.toArray();
        // A one-element array counts as its element, so ["5"] gives 5. Longer arrays give NaN.
        return a.isEmpty() ? 0 : a.size() == 1 ? toNumber(a.first()) : NAN;
    }
    // Objects and undefined give NaN, so a field that the context lacks fails all four ordering
    // operators.
    default:
        return NAN;
    }
}

// JavaScript's String(value).
QString toText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Double:
        return js::numberToString(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array: {
        QStringList parts;
        // Null and undefined items become empty text, so [1, null, 2] reads "1,,2". Nested arrays
        // are joined by the recursion.
        for (const QJsonValue &item : v.toArray())
            parts << (item.isNull() || item.isUndefined() ? QString() : toText(item));
        return parts.join(QLatin1Char(','));
    }
    case QJsonValue::Object:
        return QStringLiteral("[object Object]");
    default:
        return QStringLiteral("undefined");
    }
}

// ===: the same type and value; objects and arrays are never identical to a
// value read from a condition.
bool strictlyEqual(const QJsonValue &a, const QJsonValue &b)
{
    // The type test comes first, so the string "1" does not equal the number 1. Two undefined
    // values are equal: `equal` holds when both the field and the condition's value are missing.
    if (a.type() != b.type() || a.isObject() || a.isArray())
        return false;
    return a == b;
}

// Walks the context one dotted step at a time: a key in an object, an index in an array.
// "graphic.config.points.0" ends at the first point. A missing key, or a step into a plain value,
// gives undefined, and an empty path gives the whole context.
QJsonValue readPath(const QJsonObject &context, const QString &path)
{
    QJsonValue current = context;
    for (const QString &step : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (current.isObject())
            current = current.toObject().value(step);
        else if (current.isArray()) {
            bool ok = false;
            const int index = step.toInt(&ok);
            // at() gives undefined for an index outside the array, so no range check is needed. A
            // step that is no integer, such as "length", gives undefined too.
            current = ok ? current.toArray().at(index) : QJsonValue(QJsonValue::Undefined);
        } else
            return QJsonValue::Undefined;
        if (current.isUndefined())
            return current;
    }
    return current;
}

bool holds(const QJsonObject &condition, const QJsonObject &context)
{
    const QJsonValue actual = readPath(context, condition.value(QLatin1String("field")).toString());
    const QJsonValue expected = condition.value(QLatin1String("value"));
    const QString op = condition.value(QLatin1String("operator")).toString();
    const double a = toNumber(actual), b = toNumber(expected); // NaN compares false, as in JavaScript
    if (op == QLatin1String("equal"))
        return strictlyEqual(actual, expected);
    if (op == QLatin1String("notEqual"))
        return !strictlyEqual(actual, expected);
    if (op == QLatin1String("greaterThan"))
        return a > b;
    if (op == QLatin1String("lessThan"))
        return a < b;
    if (op == QLatin1String("greaterThanOrEqual"))
        return a >= b;
    if (op == QLatin1String("lessThanOrEqual"))
        return a <= b;
    // Both sides are compared as text: [12, 5] becomes "12,5", which contains 5 and also 2. An
    // empty expected string is contained in any text.
    if (op == QLatin1String("contains"))
        return toText(actual).contains(toText(expected));
    if (op == QLatin1String("notContains"))
        return !toText(actual).contains(toText(expected));
    // An unknown or missing operator fails the condition, so its action is skipped.
    return false;
}

} // namespace

EventExecutionEngine::EventExecutionEngine(Clock &clock) : m_clock(clock) {}

EventExecutionEngine::~EventExecutionEngine() = default;

void EventExecutionEngine::setExecutor(ActionExecutor *executor)
{
    // m_executor is never null, because null selects the built-in m_noop. execute relies on this
    // and dereferences it unchecked.
    m_executor = executor ? executor : &m_noop;
}

void EventExecutionEngine::registerGraphicEvents(const GraphicPtr &graphic)
{
    // emplace would leave an existing entry untouched, so the old one goes first. This also drops
    // a hover event still waiting for the graphic. `graphic` must not be null.
    unregisterGraphicEvents(graphic->id());
    QStringList types;
    // Two click handlers give one "click" entry; run still finds both when the event arrives.
    for (const EventHandler &h : eventHandlersOf(*graphic))
        if (!h.actions.empty() && event_types::isPointerEvent(h.eventType) && !types.contains(h.eventType))
            types << h.eventType;
    if (types.isEmpty())
        return;
    // The registration holds the graphic weakly and does not keep it alive.
    m_registrations.emplace(graphic->id(), Registration{graphic, types, std::make_unique<SingleTimer>(m_clock)});
    if (m_debug)
        qDebug().noquote() << QStringLiteral("[EventEngine] Registered %1 DOM listeners for graphic \"%2\"")
                                  .arg(types.size())
                                  .arg(graphic->id());
}

void EventExecutionEngine::unregisterGraphicEvents(const QString &graphicId)
{
    m_registrations.erase(graphicId); // its pending hover execution goes with it
}

bool EventExecutionEngine::isRegistered(const QString &graphicId, const QString &eventType) const
{
    const auto it = m_registrations.find(graphicId);
    return it != m_registrations.end() && it->second.eventTypes.contains(eventType);
}

void EventExecutionEngine::clear()
{
    m_registrations.clear();
}

void EventExecutionEngine::handlePointerEvent(const QString &graphicId, const QString &eventType,
                                              const PointerEventInfo &pointer)
{
    const auto it = m_registrations.find(graphicId);
    if (it == m_registrations.end() || !it->second.eventTypes.contains(eventType))
        return;
    // The lock keeps the graphic alive while its actions run, even if one of them removes it from
    // the page.
    const GraphicPtr graphic = it->second.graphic.lock();
    if (!graphic)
        return;
    const int debounce = event_types::debounceMs(eventType);
    if (debounce == 0) {
        run(*graphic, eventType, pointer);
        return;
    }
    // With a mouseenter at 0 ms and a mouseleave at 100 ms, just the mouseleave runs, at 400 ms.
    // The callback keeps the pointer position of the event, but run reads handlers, config and
    // timestamp when the timer fires. The weak pointer lets the graphic go while the event waits.
    it->second.pending->start(debounce, [this, weak = it->second.graphic, eventType, pointer] {
        if (const GraphicPtr g = weak.lock())
            run(*g, eventType, pointer);
    });
}

// Needs no registration and is not debounced, so it can run before registerGraphicEvents. Without
// a pointer the event's payload stays empty.
void EventExecutionEngine::triggerLifecycleEvent(const BaseGraphic &graphic, const QString &eventType)
{
    run(graphic, eventType, std::nullopt);
}

void EventExecutionEngine::run(const BaseGraphic &graphic, const QString &eventType,
                               const std::optional<PointerEventInfo> &pointer)
{
    // eventHandlersOf returns its own list, so an action that edits the graphic's events does not
    // disturb this loop.
    for (const EventHandler &h : eventHandlersOf(graphic)) {
        if (h.eventType != eventType || h.actions.empty())
            continue;
        // The context is built per handler: a later handler sees config changes that an earlier
        // one has made, while the actions within one handler share one snapshot.
        executeActions(h.actions, buildContext(graphic, eventType, m_clock.nowMs(), pointer));
    }
}

QJsonObject EventExecutionEngine::buildContext(const BaseGraphic &graphic, const QString &eventType, qint64 timestamp,
                                               const std::optional<PointerEventInfo> &pointer)
{
    const QJsonObject config = graphic.effectiveConfig();
    QJsonObject payload;
    if (pointer) {
        payload = {{"clientX", pointer->client.x()},
                   {"clientY", pointer->client.y()},
                   {"pageX", pointer->page.x()},
                   {"pageY", pointer->page.y()},
                   {"target", graphic.id()}};
    }
    // These keys are the first steps of a condition's field path, such as "event.payload.clientX",
    // so renaming one breaks stored conditions. A graphic without a data source gets null there.
    return {{"graphic", QJsonObject{{"id", graphic.id()},
                                    {"type", graphic.type()},
                                    {"config", config},
                                    {"customProps", config.value(QLatin1String("customProps")).toObject()}}},
            {"event", QJsonObject{{"type", eventType}, {"timestamp", double(timestamp)}, {"payload", payload}}},
            {"graphics", QJsonArray()},
            {"dataSource", graphic.dataSource() ? QJsonValue(*graphic.dataSource()) : QJsonValue()}};
}

bool EventExecutionEngine::evaluateConditions(const QJsonArray &conditions, const QJsonObject &context)
{
    // An empty list holds, so an action without conditions runs unconditionally. An entry that is
    // not an object becomes an empty condition, which has no operator and fails.
    return std::all_of(conditions.begin(), conditions.end(),
                       [&context](const QJsonValue &c) { return holds(c.toObject(), context); });
}

void EventExecutionEngine::executeActions(const std::vector<EventAction> &actions, const QJsonObject &context)
{
    for (const EventAction &action : actions) {
        if (!evaluateConditions(action.conditions, context)) {
            if (m_debug)
                qDebug().noquote()
                    << QStringLiteral("[EventEngine] Conditions not met for action \"%1\", skipping").arg(action.id);
            continue;
        }
        // The try is inside the loop so that a std::exception ends this action and the loop goes
        // on with the next.
        try {
            execute(action, context);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("[EventEngine] Error executing action \"%1\":").arg(action.id)
                                 << e.what();
        }
    }
}

// Dispatches on the type name. The two script calls receive the whole action, and with it
// `confirm` and `confirmMessage`; the other calls get at most target, value and context. An alert
// value that is not a string is shown as JavaScript text, and an unknown type does nothing beyond
// a debug message.
void EventExecutionEngine::execute(const EventAction &action, const QJsonObject &context)
{
    const QString &type = action.actionType;
    ActionExecutor &x = *m_executor;
    if (type == QLatin1String("api"))
        x.callApi(action.target, action.value, context);
    else if (type == QLatin1String("script"))
        x.executeBuiltinScript(action.target, action.value, action, context);
    else if (type == QLatin1String("customScript")) {
        if (!action.script.trimmed().isEmpty())
            x.executeScript(action, context);
    } else if (type == QLatin1String("show"))
        x.showGraphic(action.target);
    else if (type == QLatin1String("hide"))
        x.hideGraphic(action.target);
    else if (type == QLatin1String("change"))
        x.changeProperty(action.target, action.value, context);
    else if (type == QLatin1String("navigate"))
        x.navigateTo(action.target);
    else if (type == QLatin1String("alert"))
        x.showAlert(action.value.isString() ? action.value.toString() : toText(action.value));
    else if (m_debug)
        qDebug().noquote() << QStringLiteral("[EventEngine] Unknown action type: \"%1\"").arg(type);
}

} // namespace velmora
