/*
 * Converts the short flat form of template graphics into the nested records that a page imports.
 * flatten() comes first and dissolves groups, moving their children by the offsets of the groups
 * around them; normalizeAll() then passes each node to normalize(). That function fills in
 * defaults, renames the types "rect" and "text", and spreads the node's members over geometry,
 * style and customProps. The table in styleKeys() serves two sides: styleOf() copies what it
 * lists, and isReservedMember() keeps the same keys out of the generic custom properties. Time and
 * new ids come from the caller.
 */
#include "document/templates/template_graphics.h"

#include <QJsonValue>
#include <QStringList>

namespace velmora::template_graphics {
namespace {

// Style keys of the flat form and their names in a graphic record's style.
const QList<std::pair<const char *, const char *>> &styleKeys()
{
    // Adding a pair here also reserves its flat key, so types without a branch of their own in
    // customPropsOf() no longer get it in customProps.
    static const QList<std::pair<const char *, const char *>> keys{
        {"fill", "backgroundColor"},   {"fillOpacity", "fillOpacity"},     {"stroke", "borderColor"},
        {"strokeWidth", "borderWidth"}, {"strokeStyle", "borderStyle"},     {"cornerRadius", "borderRadius"},
        {"opacity", "opacity"},         {"fontSize", "fontSize"},           {"fontFamily", "fontFamily"},
        {"fontStyle", "fontStyle"},     {"fontWeight", "fontWeight"},       {"textAlign", "textAlign"},
        {"lineHeight", "lineHeight"},   {"letterSpacing", "letterSpacing"}, {"shadowBlur", "shadowBlur"},
        {"shadowColor", "shadowColor"}, {"shadowOffsetX", "shadowOffsetX"}, {"shadowOffsetY", "shadowOffsetY"}};
    return keys;
}

// Members that describe the node itself rather than its type's settings.
bool isReservedMember(const QString &key)
{
    // "props" has to be listed because normalize() leaves it in the merged node; otherwise the
    // whole object would be copied into customProps beside its spread members.
    static const QStringList reserved{
        QStringLiteral("id"),       QStringLiteral("type"),      QStringLiteral("name"),       QStringLiteral("x"),
        QStringLiteral("y"),        QStringLiteral("left"),      QStringLiteral("top"),        QStringLiteral("width"),
        QStringLiteral("height"),   QStringLiteral("rotation"),  QStringLiteral("scale"),      QStringLiteral("props"),
        QStringLiteral("children"), QStringLiteral("isGroup"),   QStringLiteral("groupId"),    QStringLiteral("groupMembers"),
        QStringLiteral("locked"),   QStringLiteral("visible"),   QStringLiteral("disabled"),   QStringLiteral("zIndex")};
    if (reserved.contains(key))
        return true;
    for (const auto &[flat, styled] : styleKeys()) {
        if (key == QLatin1String(flat))
            return true;
    }
    return false;
}

double number(const QJsonObject &node, const char *key, double fallback)
{
    const QJsonValue v = node.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : fallback;
}

QString text(const QJsonObject &node, std::initializer_list<const char *> keys, const QString &fallback)
{
    // Key order is priority. An empty string still counts as found; only missing or non-string
    // members move on to the next key.
    for (const char *key : keys) {
        const QJsonValue v = node.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
    }
    return fallback;
}

QJsonValue firstOf(const QJsonObject &node, std::initializer_list<const char *> keys, const QJsonValue &fallback)
{
    for (const char *key : keys) {
        const QJsonValue v = node.value(QLatin1String(key));
        // Unlike text(), this accepts any JSON type, but null counts as missing.
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return fallback;
}

QJsonObject styleOf(const QJsonObject &node)
{
    QJsonObject style;
    for (const auto &[flat, styled] : styleKeys()) {
        const QJsonValue v = node.value(QLatin1String(flat));
        if (!v.isUndefined())
            style.insert(QLatin1String(styled), v);
    }
    // Has to follow the loop, which has put the whole fill object under backgroundColor. For
    // colors ["#111111", "#222222"] the background becomes "#111111" and the full gradient is kept
    // beside it; an empty list gives "#808080". A plain string fill makes toObject() empty and
    // skips this.
    const QJsonObject gradient = node.value(QLatin1String("fill")).toObject();
    if (gradient.value(QLatin1String("type")).toString() == QLatin1String("gradient")) {
        style.insert(QStringLiteral("backgroundColor"),
                     gradient.value(QLatin1String("colors")).toArray().first().toString(QStringLiteral("#808080")));
        style.insert(QStringLiteral("gradient"), gradient);
    }
    // Replaces the "none" that the loop copied as a border colour. An explicit strokeWidth is left
    // as copied; otherwise the width becomes 0.
    if (node.value(QLatin1String("stroke")).toString() == QLatin1String("none")) {
        style.insert(QStringLiteral("borderColor"), QStringLiteral("transparent"));
        if (!node.contains(QLatin1String("strokeWidth")))
            style.insert(QStringLiteral("borderWidth"), 0);
    }
    return style;
}

QString borderColorOf(const QJsonObject &node, const QString &fallback)
{
    const QString stroke = text(node, {"stroke"}, QString());
    return stroke.isEmpty() || stroke == QLatin1String("none") ? fallback : stroke;
}

QJsonObject customPropsOf(const QString &type, const QJsonObject &node)
{
    // Stays empty when fill is a gradient object, so shapes and labels then use their fallback
    // colours.
    const QString fill = node.value(QLatin1String("fill")).isString() ? node.value(QLatin1String("fill")).toString()
                                                                      : QString();
    // The type is already the renamed one, so a flat "rect" arrives here as "shape". A built-in
    // panel gets borderRadius 8 from its cornerRadius and a transparent border of width 0.
    if (type == QLatin1String("shape")) {
        return {{"shapeType", text(node, {"shapeType"}, QStringLiteral("rectangle"))},
                {"fillColor", fill.isEmpty() ? QStringLiteral("#808080") : fill},
                {"fillOpacity", number(node, "fillOpacity", 1)},
                {"borderColor", borderColorOf(node, QStringLiteral("transparent"))},
                {"borderWidth", number(node, "strokeWidth", 0)},
                {"borderStyle", text(node, {"strokeStyle"}, QStringLiteral("solid"))},
                {"borderRadius", number(node, "cornerRadius", 0)}};
    }
    if (type == QLatin1String("label")) {
        // For a label, fill is the text colour, and fontColor is read only when fill gives none.
        // Background and border are fixed here whatever the node says.
        return {{"text", text(node, {"text", "value"}, QString())},
                {"fontSize", number(node, "fontSize", 14)},
                {"fontColor", fill.isEmpty() ? text(node, {"fontColor"}, QStringLiteral("#000000")) : fill},
                {"fontWeight", text(node, {"fontWeight"}, QStringLiteral("normal"))},
                {"fontStyle", text(node, {"fontStyle"}, QStringLiteral("normal"))},
                {"textDecoration", QStringLiteral("none")},
                {"textAlign", text(node, {"textAlign"}, QStringLiteral("left"))},
                {"verticalAlignment", QStringLiteral("middle")},
                {"lineHeight", number(node, "lineHeight", 1.5)},
                {"letterSpacing", number(node, "letterSpacing", 0)},
                {"wordWrap", false},
                {"maxLines", 0},
                {"backgroundColor", QStringLiteral("transparent")},
                {"borderColor", QStringLiteral("transparent")},
                {"borderWidth", 0},
                {"borderRadius", 0}};
    }
    if (type == QLatin1String("button")) {
        // The border colour is looked up in three steps: borderColor, then a stroke other than
        // "none", then the default. The built-in login button names no colours and so comes out as
        // #ffffff on #2196f3.
        return {{"text", text(node, {"text", "label"}, QStringLiteral("按钮"))},
                {"backgroundColor", text(node, {"backgroundColor", "fill"}, QStringLiteral("#2196f3"))},
                {"fontColor", text(node, {"fontColor", "textColor"}, QStringLiteral("#ffffff"))},
                {"borderColor", text(node, {"borderColor"}, borderColorOf(node, QStringLiteral("#1976d2")))},
                {"borderWidth", 1},
                {"borderStyle", QStringLiteral("solid")},
                {"borderRadius", number(node, "cornerRadius", 4)},
                {"fontSize", 14},
                {"fontWeight", QStringLiteral("normal")},
                {"textAlign", QStringLiteral("center")}};
    }
    if (type == QLatin1String("image"))
        return {{"src", text(node, {"src"}, QString())},
                {"opacity", number(node, "opacity", 1)},
                {"imageFit", text(node, {"imageFit"}, QStringLiteral("contain"))}};
    if (type == QLatin1String("input")) {
        return {{"value", text(node, {"value", "text"}, QString())},
                {"placeholder", text(node, {"placeholder"}, QStringLiteral("请输入..."))},
                {"backgroundColor", text(node, {"backgroundColor", "fill"}, QStringLiteral("#ffffff"))},
                {"borderColor", text(node, {"borderColor"}, borderColorOf(node, QStringLiteral("#ced4da")))},
                {"borderWidth", 1},
                {"borderStyle", QStringLiteral("solid")},
                {"borderRadius", number(node, "cornerRadius", 4)},
                {"fontSize", 14},
                {"fontWeight", QStringLiteral("normal")},
                {"fontColor", text(node, {"fontColor", "textColor"}, QStringLiteral("#333333"))},
                {"textAlign", QStringLiteral("left")}};
    }
    // For the remaining types, whatever is neither reserved nor a style key is passed on
    // unchanged. A node with x, fill and min keeps only min here.
    QJsonObject props;
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (!isReservedMember(it.key()))
            props.insert(it.key(), it.value());
    }
    return props;
}

} // namespace

QJsonArray flatten(const QJsonArray &graphics, double offsetX, double offsetY)
{
    QJsonArray flat;
    for (const QJsonValue &value : graphics) {
        // A value that is not an object reads as empty and is dropped, so the result can be
        // shorter than the input.
        QJsonObject node = value.toObject();
        if (node.isEmpty())
            continue;
        const QJsonArray children = node.value(QLatin1String("children")).toArray();
        // A group without children is not dissolved and goes on as an ordinary node.
        if (node.value(QLatin1String("type")).toString() == QLatin1String("group") && !children.isEmpty()) {
            // Offsets add up on the way down, and only the nodes that remain are moved. With a
            // group at (100, 50) holding a group at (20, 10), a child at (5, 5) ends at (125, 65).
            for (const QJsonValue &child : flatten(children, offsetX + number(node, "x", 0),
                                                   offsetY + number(node, "y", 0)))
                flat.append(child);
            continue;
        }
        for (const char *key : {"x", "y"}) {
            const QJsonValue v = node.value(QLatin1String(key));
            if (v.isDouble())
                node.insert(QLatin1String(key), v.toDouble() + (key[0] == 'x' ? offsetX : offsetY));
        }
        flat.append(node);
    }
    return flat;
}

QJsonObject normalize(const QJsonObject &given, qint64 nowMs, const std::function<QString(const QString &type)> &newId)
{
    // A node with a config object counts as a full record and keeps its id and times; nowMs and
    // newId go unused.
    if (given.value(QLatin1String("config")).isObject())
        return given;
    // Settings under props go in first and are then overwritten, so with width 50 in props and 80
    // on the node the result is 80.
    QJsonObject node = given.value(QLatin1String("props")).toObject();
    for (auto it = given.begin(); it != given.end(); ++it) // the node's own members win
        node.insert(it.key(), it.value());
    // Renamed before newId() and customPropsOf() use it; with the flat names, the shape and label
    // branches would not be reached.
    QString type = node.value(QLatin1String("type")).toString();
    if (type == QLatin1String("rect"))
        type = QStringLiteral("shape");
    else if (type == QLatin1String("text"))
        type = QStringLiteral("label");
    // Taken once, because the record and its config must carry the same id and each call of
    // newId() may give another.
    const QString id = node.value(QLatin1String("id")).isString() ? node.value(QLatin1String("id")).toString()
                                                                   : newId(type);
    // A numeric x or y goes before left or top; when neither is a number the coordinate is 0.
    const QJsonObject geometry{{"x", node.value(QLatin1String("x")).isDouble() ? number(node, "x", 0) : number(node, "left", 0)},
                               {"y", node.value(QLatin1String("y")).isDouble() ? number(node, "y", 0) : number(node, "top", 0)},
                               {"width", number(node, "width", 100)},
                               {"height", number(node, "height", 100)},
                               {"rotation", number(node, "rotation", 0)},
                               {"scale", number(node, "scale", 1)}};
    // The name falls back to the node's text and then to the type, so an unnamed panel is called
    // "shape_1". Such names can repeat within a page, so they do not identify a graphic.
    const QJsonObject config{{"id", id},
                             {"type", type},
                             {"name", text(node, {"name", "text"}, type + QStringLiteral("_1"))},
                             {"geometry", geometry},
                             {"style", styleOf(node)},
                             {"isGroup", node.value(QLatin1String("isGroup")).toBool(false)},
                             {"groupId", firstOf(node, {"groupId"}, QJsonValue(QJsonValue::Null))},
                             {"groupMembers", node.value(QLatin1String("groupMembers")).toArray()},
                             {"locked", node.value(QLatin1String("locked")).toBool(false)},
                             {"visible", node.value(QLatin1String("visible")).toBool(true)},
                             {"disabled", node.value(QLatin1String("disabled")).toBool(false)},
                             {"zIndex", number(node, "zIndex", 0)},
                             {"customProps", customPropsOf(type, node)},
                             {"createdAt", double(nowMs)},
                             {"updatedAt", double(nowMs)}};
    return {{"id", id}, {"type", type}, {"version", "1.0"}, {"config", config}};
}

QJsonArray normalizeAll(const QJsonArray &flat, qint64 nowMs, const std::function<QString(const QString &type)> &newId)
{
    // One record per entry, in the same order. A value that is not an object would still yield a
    // record made of defaults, which flatten() prevents by dropping such values first.
    QJsonArray records;
    for (const QJsonValue &node : flat)
        records.append(normalize(node.toObject(), nowMs, newId));
    return records;
}

} // namespace velmora::template_graphics
