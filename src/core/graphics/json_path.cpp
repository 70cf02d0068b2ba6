/*
 * Reads, writes, merges and filters JSON values by recursion or by walking a list of keys. A
 * dotted path is first cut into segments, which get and set then follow through records and arrays
 * alike. Qt's JSON types are values, so a change deep inside is made on copies and stored back
 * level by level on the way out.
 */
#include "core/graphics/json_path.h"

#include <QJsonArray>

#include <algorithm>

namespace velmora::json_path {

QStringList split(const QString &path)
{
    // Empty parts are kept: "a..b" gives "a", "" and "b", and an empty path gives one empty
    // segment. set() relies on this to refuse such paths.
    return path.split(QLatin1Char('.'));
}

static bool isPrimitive(const QJsonValue &v)
{
    return v.isBool() || v.isDouble() || v.isString();
}

// Follows one segment per step; no segments at all answers the root itself. The flag is only ever
// raised, so the caller has to initialise it to false.
QJsonValue get(const QJsonValue &root, const QStringList &segments, bool *failed)
{
    QJsonValue current = root;
    for (const QString &key : segments) {
        if (current.isObject()) {
            current = current.toObject().value(key);
        } else if (current.isArray()) {
            bool isIndex = false;
            const int index = key.toInt(&isIndex);
            const QJsonArray array = current.toArray();
            // "items.2" on an array of two elements answers Undefined without raising the flag, as
            // a missing key does.
            current = (isIndex && index >= 0 && index < array.size()) ? array.at(index)
                                                                      : QJsonValue(QJsonValue::Undefined);
        } else {
            if (failed && isPrimitive(current))
                *failed = true;
            return QJsonValue::Undefined;
        }
    }
    return current;
}

// Works on the segment at position at, recursing until the last one. A parent takes its child back
// only after the deeper call succeeded, so a failure leaves every level unchanged.
static bool setIn(QJsonValue &node, const QStringList &segments, int at, const QJsonValue &value)
{
    const QString &key = segments.at(at);
    const bool last = at == segments.size() - 1;
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        bool isIndex = false;
        const int index = key.toInt(&isIndex);
        // Arrays never grow here: with three elements, index 3 is refused.
        if (!isIndex || index < 0 || index >= array.size())
            return false;
        QJsonValue child = array.at(index);
        if (last)
            child = value;
        else if (!setIn(child, segments, at + 1, value))
            return false;
        array[index] = child;
        node = array;
        return true;
    }
    if (isPrimitive(node))
        return false;
    QJsonObject object = node.toObject(); // null or undefined start a new record
    QJsonValue child = object.value(key);
    if (last)
        child = value;
    else if (!setIn(child, segments, at + 1, value))
        return false;
    object.insert(key, child);
    node = object;
    return true;
}

bool set(QJsonObject &root, const QStringList &segments, const QJsonValue &value)
{
    // Checked before the walk, because setIn reads segments.at(0) and would otherwise create a
    // member with an empty name.
    if (segments.isEmpty() || segments.contains(QString()))
        return false;
    QJsonValue node = root;
    if (!setIn(node, segments, 0, value))
        return false;
    root = node.toObject();
    return true;
}

// Merging {"a":{"x":1}} with {"a":{"y":2}} keeps both x and y. Arrays are replaced whole, and a
// null in the patch overwrites the member instead of removing it.
QJsonObject deepMerge(const QJsonObject &base, const QJsonObject &patch)
{
    QJsonObject out = base;
    for (auto it = patch.constBegin(); it != patch.constEnd(); ++it) {
        const QJsonValue existing = out.value(it.key());
        if (it.value().isObject() && existing.isObject())
            out.insert(it.key(), deepMerge(existing.toObject(), it.value().toObject()));
        else
            out.insert(it.key(), it.value());
    }
    return out;
}

// Walks values only: asking an iterator for its key would allocate a string per member.
static bool hasObjectTarget(const QJsonValue &value)
{
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &v : array) {
            if ((v.isObject() || v.isArray()) && hasObjectTarget(v))
                return true;
        }
        return false;
    }
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    if (object.value(QLatin1String("target")).isObject())
        return true;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue v = it.value();
        if ((v.isObject() || v.isArray()) && hasObjectTarget(v))
            return true;
    }
    return false;
}

// Rebuilds only containers that hold a match somewhere below; other branches are returned as they
// are.
QJsonValue stripObjectTargets(const QJsonValue &value)
{
    // Most records have no such member: hand back the shared copy untouched.
    if (!hasObjectTarget(value))
        return value;
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(stripObjectTargets(v));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject out;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.key() == QLatin1String("target") && it.value().isObject())
            continue;
        out.insert(it.key(), stripObjectTargets(it.value()));
    }
    return out;
}

} // namespace velmora::json_path
