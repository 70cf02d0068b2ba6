/*
 * Stores JSON descriptors by type and converts one into the field list a property panel is built
 * from. The registry pairs a hash for lookup with a list that holds registration order, and every
 * change must keep the two in step. toPanelSchema() is independent of the registry: it takes any
 * descriptor, drops the properties isRenderable() rejects, fills each field from the property and
 * its `ui` object, then orders the fields. Missing or wrongly typed JSON values lead to fallbacks
 * rather than errors.
 */
#include "core/graphics/capability_registry.h"

#include "core/base/js_number.h"

#include <QJsonArray>

#include <algorithm>

namespace velmora {

CapabilityRegistry &CapabilityRegistry::instance()
{
    static CapabilityRegistry registry;
    return registry;
}

bool CapabilityRegistry::registerDescriptor(const QJsonObject &descriptor)
{
    const QString type = descriptor.value(QLatin1String("type")).toString();
    if (type.isEmpty())
        return false;
    // Registering a known type again replaces its descriptor but keeps its place in the order, and
    // the list never holds a type twice.
    if (!m_descriptors.contains(type))
        m_order.append(type);
    m_descriptors.insert(type, descriptor);
    return true;
}

void CapabilityRegistry::unregisterDescriptor(const QString &type)
{
    if (m_descriptors.remove(type))
        m_order.removeAll(type);
}

std::optional<QJsonObject> CapabilityRegistry::get(const QString &type) const
{
    const auto it = m_descriptors.constFind(type);
    if (it == m_descriptors.constEnd())
        return std::nullopt;
    return *it;
}

QList<QJsonObject> CapabilityRegistry::all() const
{
    QList<QJsonObject> out;
    for (const QString &type : m_order)
        out.append(m_descriptors.value(type));
    return out;
}

void CapabilityRegistry::clear()
{
    m_descriptors.clear();
    m_order.clear();
}

QString fieldTypeForKind(const QString &kind)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("number"), field_types::NUMBER},   {QStringLiteral("text"), field_types::TEXT},
        {QStringLiteral("color"), field_types::COLOR},     {QStringLiteral("colorArray"), field_types::COLOR_ARRAY},
        {QStringLiteral("boolean"), field_types::BOOLEAN}, {QStringLiteral("enum"), field_types::SELECT},
    };
    // An unknown kind gives an empty string, which makes toPanelSchema() leave the property out
    // unless its ui.type names a field type.
    return types.value(kind);
}

namespace {

QString valueText(const QJsonValue &value)
{
    // Numbers are written the way JavaScript prints them, so the text can be compared with the
    // state semantics in stateTextKey(). Values that are not a number, boolean or string give an
    // empty text.
    if (value.isDouble())
        return js::numberToString(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

bool isRenderable(const QJsonObject &property)
{
    if (property.value(QLatin1String("virtual")).toBool(false))
        return false;
    const QJsonValue ui = property.value(QLatin1String("ui"));
    if (!ui.isObject())
        return false;
    // Only a literal false hides the property; a missing showInPanel or one of another type leaves
    // it visible.
    if (ui.toObject().value(QLatin1String("showInPanel")) == QJsonValue(false))
        return false;
    // One mapping marked "planned" is enough to hide the property, even if the other is supported.
    for (const char *mapping : {"stateMapping", "valueMapping"}) {
        if (property.value(QLatin1String(mapping)).toObject().value(QLatin1String("support")).toString()
            == QLatin1String("planned"))
            return false;
    }
    return true;
}

// The label key of the state whose semantic ends, after its last dot, with the value.
QString stateTextKey(const QJsonArray &states, const QString &value)
{
    for (const QJsonValue &state : states) {
        const QString semantic = state.toObject().value(QLatin1String("semantic")).toString();
        // For the value "running", a semantic of "device.state.running" matches and
        // "device.running.state" does not. The first match wins, even when its textKey is empty.
        if (semantic.section(QLatin1Char('.'), -1) == value)
            return state.toObject().value(QLatin1String("textKey")).toString();
    }
    return {};
}

std::vector<FieldOption> optionsFor(const QJsonObject &property, const QJsonObject &ui, const QJsonArray &states)
{
    std::vector<FieldOption> options;
    auto add = [&](const QJsonValue &value, const QString &label, const QString &labelKey) {
        const QString text = valueText(value);
        // An explicit label or key takes precedence; otherwise the label is the value's text and
        // the key comes from the matching state. The value keeps its JSON type, so a numeric
        // option is not turned into a string.
        options.push_back(
            {value, label.isEmpty() ? text : label, labelKey.isEmpty() ? stateTextKey(states, text) : labelKey});
    };
    // An options array in `ui` replaces the schema's enum entirely, even when it is empty; the two
    // are never merged.
    if (ui.value(QLatin1String("options")).isArray()) {
        for (const QJsonValue &entry : ui.value(QLatin1String("options")).toArray()) {
            const QJsonObject option = entry.toObject();
            add(option.value(QLatin1String("value")), option.value(QLatin1String("label")).toString(),
                option.value(QLatin1String("labelKey")).toString());
        }
    } else {
        for (const QJsonValue &value :
             property.value(QLatin1String("valueSchema")).toObject().value(QLatin1String("enum")).toArray())
            add(value, {}, {});
    }
    return options;
}

std::optional<double> numberAt(const QJsonObject &record, const char *key)
{
    const QJsonValue v = record.value(QLatin1String(key));
    // An absent or non-numeric entry stays distinct from 0, which is a valid limit and a valid
    // order.
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

} // namespace

PanelSchema toPanelSchema(const QJsonObject &descriptor)
{
    const QJsonArray states = descriptor.value(QLatin1String("states")).toArray();
    struct Ordered
    {
        PanelField field;
        std::optional<double> order;
    };
    std::vector<Ordered> fields;
    for (const QJsonValue &entry : descriptor.value(QLatin1String("properties")).toArray()) {
        const QJsonObject property = entry.toObject();
        if (!isRenderable(property))
            continue;
        const QJsonObject ui = property.value(QLatin1String("ui")).toObject();
        const QString kind = property.value(QLatin1String("kind")).toString();
        PanelField field;
        // The kind decides only when ui.type is not a string. An explicit empty ui.type does not
        // fall back, so the check below drops the property.
        field.type = ui.value(QLatin1String("type")).toString(fieldTypeForKind(kind));
        if (field.type.isEmpty())
            continue;
        field.name = property.value(QLatin1String("name")).toString();
        field.label = ui.value(QLatin1String("label")).toString(field.name);
        field.labelKey = property.value(QLatin1String("labelKey")).toString();
        field.group = ui.value(QLatin1String("group")).toString();
        field.groupKey = ui.value(QLatin1String("groupKey")).toString();
        // Testing for the key rather than the value keeps an explicit null default apart from no
        // default at all.
        if (property.contains(QLatin1String("defaultValue")))
            field.defaultValue = property.value(QLatin1String("defaultValue"));
        field.placeholder = ui.value(QLatin1String("placeholder")).toString();
        if (ui.value(QLatin1String("dataBindable")).isBool())
            field.dataBindable = ui.value(QLatin1String("dataBindable")).toBool();
        field.options = optionsFor(property, ui, states);
        field.optionsProvider.name = ui.value(QLatin1String("optionsProvider")).toString();
        // Limits depend on the property's kind, not on the field type, so a number shown through
        // another ui.type still carries them.
        if (kind == QLatin1String("number")) {
            const QJsonObject valueSchema = property.value(QLatin1String("valueSchema")).toObject();
            field.min = numberAt(valueSchema, "min");
            field.max = numberAt(valueSchema, "max");
            field.step = numberAt(valueSchema, "step");
        }
        field.followSystem = property.value(QLatin1String("followSystem")).toObject();
        fields.push_back({std::move(field), numberAt(ui, "order")});
    }
    if (std::any_of(fields.begin(), fields.end(), [](const Ordered &f) { return f.order.has_value(); })) {
        // Fields with an order come first, ascending; the rest follow in declaration order. For A
        // without an order, B with 2, C with 1 and D without, the result is C, B, A, D. The sort
        // must be stable, because equal orders and missing orders both compare as equivalent.
        std::stable_sort(fields.begin(), fields.end(), [](const Ordered &a, const Ordered &b) {
            if (a.order && b.order)
                return *a.order < *b.order;
            return a.order.has_value() && !b.order.has_value();
        });
    }

    const QJsonObject panel = descriptor.value(QLatin1String("panel")).toObject();
    PanelSchema schema;
    // The first non-empty string wins: the panel's nameKey, then its name, then the descriptor's
    // type.
    for (const QJsonValue &candidate : {panel.value(QLatin1String("nameKey")), panel.value(QLatin1String("name")),
                                        descriptor.value(QLatin1String("type"))}) {
        schema.name = candidate.toString();
        if (!schema.name.isEmpty())
            break;
    }
    // The schema's own initial values serve as the fallbacks here, so a descriptor without a panel
    // keeps them. A columns value that is not a whole number, such as 2.5, also leaves the initial
    // one.
    schema.layout = panel.value(QLatin1String("layout")).toString(schema.layout);
    schema.columns = panel.value(QLatin1String("columns")).toInt(schema.columns);
    schema.propsPath = panel.value(QLatin1String("propsPath")).toString(schema.propsPath);
    for (Ordered &f : fields)
        schema.fields.push_back(std::move(f.field));
    return schema;
}

} // namespace velmora
