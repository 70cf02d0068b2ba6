/*
 * Turns a page's data source group into JSON and back, record by record; the page-level functions
 * call the variable and binding ones for their lists. Reading is lenient: a missing key or a value
 * of the wrong type becomes an empty or default value rather than an error. Writing restores the
 * same keys, except that empty optional fields of a binding and the project id are left out.
 */
#include "data/manager/page_data_source_group.h"

namespace velmora::data {

namespace {
// Keys with a member of their own. fromJSON takes them out of `extra`, so a key that becomes a
// member belongs here too, or its value would be held twice.
const QStringList VARIABLE_KEYS{QStringLiteral("tagId"), QStringLiteral("tagName"), QStringLiteral("dataSourceId"),
                                QStringLiteral("dataType")};
}

VariableRecord VariableRecord::fromJSON(const QJsonObject &json)
{
    VariableRecord record;
    record.tagId = json.value(QLatin1String("tagId")).toString();
    record.tagName = json.value(QLatin1String("tagName")).toString();
    record.dataSourceId = json.value(QLatin1String("dataSourceId")).toString();
    // The default covers a missing or non-string type; an empty string stays empty.
    record.dataType = json.value(QLatin1String("dataType")).toString(QStringLiteral("float"));
    record.extra = json;
    for (const QString &key : VARIABLE_KEYS)
        record.extra.remove(key);
    return record;
}

QJsonObject VariableRecord::toJSON() const
{
    // Starts from the extra fields so that the members win if `extra` has picked up one of their
    // keys. A record with just the tagId t1 is written with tagName t1, since name() falls back to
    // the id.
    QJsonObject json = extra;
    json.insert(QStringLiteral("tagId"), tagId);
    json.insert(QStringLiteral("tagName"), name());
    json.insert(QStringLiteral("dataSourceId"), dataSourceId);
    json.insert(QStringLiteral("dataType"), dataType);
    return json;
}

GraphicBindingRecord GraphicBindingRecord::fromJSON(const QJsonObject &json)
{
    const auto text = [&json](const char *key) { return json.value(QLatin1String(key)).toString(); };
    // Positional: the order must match the members of GraphicBindingRecord, where a swap of two
    // strings would still compile.
    return {text("graphicId"),    text("graphicName"),  text("graphicType"),
            text("tagId"),        text("dataSourceId"), text("propertyPath"),
            text("filterScript"), text("driverScript"), json.value(QLatin1String("lastExecution")).toObject()};
}

QJsonObject GraphicBindingRecord::toJSON() const
{
    QJsonObject json{{QStringLiteral("graphicId"), graphicId},
                     {QStringLiteral("graphicName"), graphicName},
                     {QStringLiteral("graphicType"), graphicType},
                     {QStringLiteral("tagId"), tagId}};
    // Leaves out empty values; fromJSON reads an absent key back as an empty string, so nothing is
    // lost.
    const auto optional = [&json](const char *key, const QString &value) {
        if (!value.isEmpty())
            json.insert(QLatin1String(key), value);
    };
    optional("dataSourceId", dataSourceId);
    optional("propertyPath", propertyPath);
    optional("filterScript", filterScript);
    optional("driverScript", driverScript);
    if (!lastExecution.isEmpty())
        json.insert(QStringLiteral("lastExecution"), lastExecution);
    return json;
}

PageDataSourceGroup PageDataSourceGroup::fromJSON(const QJsonObject &json)
{
    PageDataSourceGroup group;
    group.pageId = json.value(QLatin1String("pageId")).toString();
    group.projectId = json.value(QLatin1String("projectId")).toString();
    for (const QJsonValue &source : json.value(QLatin1String("dataSources")).toArray())
        group.dataSources.append(source.toObject());
    for (const QJsonValue &variable : json.value(QLatin1String("variables")).toArray())
        group.variables.append(VariableRecord::fromJSON(variable.toObject()));
    for (const QJsonValue &binding : json.value(QLatin1String("graphicBindings")).toArray())
        group.graphicBindings.append(GraphicBindingRecord::fromJSON(binding.toObject()));
    return group;
}

QJsonObject PageDataSourceGroup::toJSON() const
{
    QJsonArray sources, variableList, bindings;
    for (const QJsonObject &source : dataSources)
        sources.append(source);
    for (const VariableRecord &variable : variables)
        variableList.append(variable.toJSON());
    for (const GraphicBindingRecord &binding : graphicBindings)
        bindings.append(binding.toJSON());
    return {{QStringLiteral("pageId"), pageId},
            {QStringLiteral("dataSources"), sources},
            {QStringLiteral("variables"), variableList},
            {QStringLiteral("graphicBindings"), bindings}};
}

} // namespace velmora::data
