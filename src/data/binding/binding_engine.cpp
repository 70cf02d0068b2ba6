/*
 * Copies custom property values from one graphic to another as their sources change. attach()
 * reads a graphic's binding list, subscribes one bus listener per usable binding and runs it once;
 * each later update of the source calls run() again. run() looks up both graphics, tests the
 * condition, transforms the value and writes it to the target as a live value. m_listeners holds
 * the handles by owner, so that detach() can undo exactly what attach() subscribed. The bus must
 * outlive the engine.
 */
#include "data/binding/binding_engine.h"

#include "core/base/js_number.h"
#include "core/graphics/editor_events.h"
#include "core/graphics/json_path.h"

#include <QJsonArray>
#include <QVariantMap>

#include <cmath>

namespace velmora::data {
namespace {

const QString kSelf = QStringLiteral("self");
const QString kCustomProps = QStringLiteral("customProps");

// Follows JavaScript number conversion for simple values: null and blank text give 0, "12abc"
// gives NaN. Undefined, arrays and objects give NaN here.
double toNumber(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? 1 : 0;
    case QJsonValue::Double:
        return v.toDouble();
    case QJsonValue::Null:
        return 0;
    case QJsonValue::String: {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok ? d : std::nan("");
    }
    default:
        return std::nan("");
    }
}

QString toText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return js::numberToString(v.toDouble());
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        return QStringLiteral("undefined");
    default:
        return QStringLiteral("[object Object]");
    }
}

// JavaScript truthiness: 0, NaN, empty text, null and undefined are false. Any other text is true,
// even "0" or "false".
bool truthy(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0 && !std::isnan(v.toDouble());
    case QJsonValue::String:
        return !v.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    default:
        return false;
    }
}

QJsonObject customPropsOf(const BaseGraphic &g)
{
    return g.effectiveConfig().value(kCustomProps).toObject();
}

} // namespace

BindingEngine::BindingEngine(EventBus &bus, Lookup lookup, Changed changed) :
    m_bus(bus),
    m_lookup(std::move(lookup)),
    m_changed(std::move(changed))
{
}

BindingEngine::~BindingEngine()
{
    // The listeners capture `this`, so none may stay on the bus after the engine is gone.
    detachAll();
}

// The source must already be found by the lookup: a binding whose source is missing is skipped and
// gets no listener, so it stays idle until the owner is attached again.
void BindingEngine::attach(const GraphicPtr &graphic)
{
    if (!graphic)
        return;
    const QString ownerId = graphic->id();
    // Attaching again replaces the earlier listeners; otherwise each update would run the bindings
    // twice.
    detach(ownerId);
    const QJsonArray bindings =
        graphic->config().value(kCustomProps).toObject().value(QLatin1String("bindings")).toArray();
    for (const QJsonValue &v : bindings) {
        const QJsonObject binding = v.toObject();
        const QString sourceId = binding.value(QLatin1String("sourceId")).toString();
        const QString resolvedSource = sourceId == kSelf ? ownerId : sourceId;
        if (resolvedSource.isEmpty() || !m_lookup(resolvedSource))
            continue;
        // The binding is captured by value, so a later edit of the list takes effect only with a
        // new attach(). The bus reports updates of other graphics as well, hence the id test.
        EventHandle handle = m_bus.on(Events::GRAPHIC_UPDATED,
                                      [this, ownerId, binding, resolvedSource](const QVariant &p) {
                                          if (p.toMap().value(QStringLiteral("graphicId")).toString() == resolvedSource)
                                              run(ownerId, binding);
                                      });
        m_listeners[ownerId].push_back(std::move(handle));
        run(ownerId, binding);
    }
}

void BindingEngine::detach(const QString &graphicId)
{
    const auto it = m_listeners.find(graphicId);
    if (it == m_listeners.end())
        return;
    for (const EventHandle &h : *it)
        m_bus.off(Events::GRAPHIC_UPDATED, h);
    m_listeners.erase(it);
}

void BindingEngine::detachAll()
{
    // Works on a copy of the keys, because detach() erases from the hash.
    const QStringList ids = m_listeners.keys();
    for (const QString &id : ids)
        detach(id);
}

// Looks both graphics up on every run, since either may have left the page since attach(); a
// missing one ends the run quietly.
void BindingEngine::run(const QString &ownerId, const QJsonObject &binding)
{
    const QString sourceId = binding.value(QLatin1String("sourceId")).toString();
    const GraphicPtr source = m_lookup(sourceId == kSelf ? ownerId : sourceId);
    if (!source)
        return;
    const QJsonObject sourceProps = customPropsOf(*source);
    QStringList path = json_path::split(binding.value(QLatin1String("sourcePath")).toString());
    // The first segment is dropped because the lookup starts inside the custom properties:
    // "customProps.speed" becomes "speed". A path of one segment leaves nothing, and the value is
    // then undefined.
    if (!path.isEmpty())
        path.removeFirst();
    const QJsonValue value = path.isEmpty() ? QJsonValue(QJsonValue::Undefined) : json_path::get(sourceProps, path);
    const QJsonValue condition = binding.value(QLatin1String("condition"));
    // A condition that is not an object counts as none.
    if (condition.isObject() && !conditionMet(condition.toObject(), sourceProps))
        return;
    // A "self" target names the graphic that holds the binding.
    const QString targetId = binding.value(QLatin1String("targetId")).toString();
    const GraphicPtr target = m_lookup(targetId == kSelf ? ownerId : targetId);
    const QString targetPath = binding.value(QLatin1String("targetPath")).toString();
    if (!target || targetPath.isEmpty())
        return;
    const QJsonValue result = transform(binding.value(QLatin1String("transform")).toString(), value);
    // `targetPath` is relative to the custom properties, unlike `sourcePath`: "speed" writes
    // "customProps.speed". When the target answers false, neither the graphic nor the callback is
    // notified.
    if (!target->setLiveValue(kCustomProps + u'.' + targetPath, result))
        return;
    target->onDataChanged({{QStringLiteral("field"), targetPath},
                           {QStringLiteral("value"), result},
                           {QStringLiteral("source"), source->id()}});
    if (m_changed)
        m_changed(target->id());
}

// With "multiply100", 0.5 gives 50 and null gives 0, while "abc" becomes NaN and so comes back as
// "abc".
QJsonValue BindingEngine::transform(const QString &name, const QJsonValue &value)
{
    QJsonValue out = value;
    if (name == QLatin1String("multiply100"))
        out = toNumber(value) * 100;
    else if (name == QLatin1String("divide100"))
        out = toNumber(value) / 100;
    else if (name == QLatin1String("negate"))
        out = !truthy(value);
    else if (name == QLatin1String("toString"))
        out = toText(value);
    else if (name == QLatin1String("toNumber"))
        out = toNumber(value);
    else if (name == QLatin1String("uppercase"))
        out = toText(value).toUpper();
    else if (name == QLatin1String("lowercase"))
        out = toText(value).toLower();
    // NaN has no JSON form: it counts as no result.
    if (out.isNull() || out.isUndefined() || (out.isDouble() && std::isnan(out.toDouble())))
        return value;
    return out;
}

bool BindingEngine::conditionMet(const QJsonObject &condition, const QJsonObject &sourceProps)
{
    // `field` is a direct key of the custom properties; a dotted path is not followed.
    const QJsonValue actual = sourceProps.value(condition.value(QLatin1String("field")).toString());
    const QJsonValue expected = condition.value(QLatin1String("value"));
    const QString op = condition.value(QLatin1String("operator")).toString();
    // Equality compares JSON values without conversion, so 5 and "5" differ. The ordering
    // operators below convert first, so "5" is gte 5.
    if (op == QLatin1String("eq"))
        return actual == expected;
    if (op == QLatin1String("neq"))
        return actual != expected;
    // When either side is NaN, as with a missing field, all four ordering comparisons are false
    // and the binding doesn't run.
    const double a = toNumber(actual);
    const double b = toNumber(expected);
    if (op == QLatin1String("gt"))
        return a > b;
    if (op == QLatin1String("lt"))
        return a < b;
    if (op == QLatin1String("gte"))
        return a >= b;
    if (op == QLatin1String("lte"))
        return a <= b;
    return true;
}

} // namespace velmora::data
