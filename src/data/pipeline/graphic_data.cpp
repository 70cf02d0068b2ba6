/*
 * Builds data points and filter contexts from a raw value and the tag's variable, and decides
 * whether a new value counts as a change. The functions keep no state. Both builders accept a null
 * variable and then use the tag id as the name and "string" as the data type. differs uses the two
 * shape tests to choose its comparison.
 */
#include "data/pipeline/graphic_data.h"

#include "data/manager/page_data_source_group.h"
#include "data/manager/tag_cache.h"
#include "data/sources/json_text.h"

#include <QJsonArray>

namespace velmora::data::graphic_data {

namespace {

QJsonValue variableField(const VariableRecord *variable, const char *key)
{
    // Undefined, rather than null, stands for "no such field", so callers can leave the key out.
    return variable ? variable->field(QLatin1String(key)) : QJsonValue(QJsonValue::Undefined);
}

QString variableText(const VariableRecord *variable, const char *key, const QString &fallback)
{
    const QJsonValue value = variableField(variable, key);
    // A value of another type, a number for instance, also gives the fallback.
    return value.isString() ? value.toString() : fallback;
}

} // namespace

bool isDataPoint(const QJsonValue &value)
{
    // toObject() gives an empty object for anything that is not one. Ruling out "columns" keeps
    // the two shapes apart: an object with tagId, value, columns and rows is a list, not a point.
    const QJsonObject object = value.toObject();
    return value.isObject() && object.contains(QLatin1String("tagId")) && object.contains(QLatin1String("value"))
           && !object.contains(QLatin1String("columns"));
}

bool isDataList(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return value.isObject() && object.contains(QLatin1String("columns")) && object.contains(QLatin1String("rows"));
}

QJsonObject defaultDataPoint(const QJsonValue &raw, const QString &tagId, const QString &quality,
                             const VariableRecord *variable, qint64 now)
{
    // value and raw start out equal. The keys in this list are present even without a variable;
    // only unit is optional.
    QJsonObject point{{QStringLiteral("tagId"), tagId},
                      {QStringLiteral("tagName"), variable ? variable->name() : tagId},
                      {QStringLiteral("dataSourceId"), variable ? variable->dataSourceId : QString()},
                      {QStringLiteral("dataSourceName"), variableText(variable, "dataSourceName", {})},
                      {QStringLiteral("dataSourceType"),
                       variableText(variable, "dataSourceType", QStringLiteral("tag"))},
                      {QStringLiteral("value"), raw},
                      {QStringLiteral("raw"), raw},
                      {QStringLiteral("dataType"), variable ? variable->dataType : QStringLiteral("string")},
                      {QStringLiteral("quality"), quality},
                      {QStringLiteral("timestamp"), double(now)}};
    const QJsonValue unit = variableField(variable, "unit");
    if (!unit.isUndefined())
        point.insert(QStringLiteral("unit"), unit);
    return point;
}

QJsonObject filterContext(const QString &tagId, const QString &quality, const VariableRecord *variable)
{
    QJsonObject res{{QStringLiteral("tagId"), tagId},
                    {QStringLiteral("tagName"), variable ? variable->name() : tagId},
                    {QStringLiteral("quality"), quality},
                    {QStringLiteral("dataType"), variable ? variable->dataType : QStringLiteral("string")}};
    // An empty source id is left out here, whereas a data point carries it as an empty string.
    if (variable && !variable->dataSourceId.isEmpty())
        res.insert(QStringLiteral("dataSourceId"), variable->dataSourceId);
    for (const char *key : {"unit", "minValue", "maxValue", "dataSourceName", "dataSourceType"}) {
        // Values keep their JSON type, so a numeric minValue reaches the script as a number.
        const QJsonValue value = variableField(variable, key);
        if (!value.isUndefined())
            res.insert(QLatin1String(key), value);
    }
    return res;
}

bool differs(const QJsonValue &previous, const QJsonValue &next)
{
    // Undefined means there is no earlier value, so the first one counts as a change.
    if (previous.isUndefined())
        return true;
    if (isDataPoint(previous) && isDataPoint(next)) {
        const QJsonObject a = previous.toObject();
        const QJsonObject b = next.toObject();
        // The timestamp counts as much as value and quality. Other keys, such as unit or raw, do
        // not take part.
        for (const char *key : {"value", "quality", "timestamp"}) {
            if (!TagCache::sameValue(a.value(QLatin1String(key)), b.value(QLatin1String(key))))
                return true;
        }
        return false;
    }
    if (isDataList(previous) && isDataList(next)) {
        const QJsonObject a = previous.toObject();
        const QJsonObject b = next.toObject();
        const QJsonArray rowsA = a.value(QLatin1String("rows")).toArray();
        const QJsonArray rowsB = b.value(QLatin1String("rows")).toArray();
        // The cheap comparisons come first, so rows are turned into text only when both counts
        // match.
        if (a.value(QLatin1String("totalCount")) != b.value(QLatin1String("totalCount"))
            || rowsA.size() != rowsB.size())
            return true;
        // Row order matters: rows [1, 2] and [2, 1] differ.
        return jsonText(rowsA) != jsonText(rowsB);
    }
    // Plain values and mixed shapes always count as changed, even 5 after 5.
    return true;
}

} // namespace velmora::data::graphic_data
