/*
 * Turns the data source records that the editor writes into the config objects drivers read, and
 * makes ids for new records. driverConfigFor() picks a builder by the record's type, httpConfig()
 * or sqlConfig() for the larger shapes, and then merges the result under the record's own config.
 * extractTagIds() serves that path for tag-like sources and can be called alone. forStorage() is
 * separate and prepares a record for saving. The functions share no state and leave their input
 * untouched, because each works on copies of the JSON objects.
 */
#include "data/sources/data_source_record.h"

#include "core/base/clock.h"
#include "core/base/ids.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace velmora::data::source_record {

namespace {

// The record's field when it is set (not absent, not "", not 0), else the property.
QJsonValue pick(const QJsonObject &record, const QJsonObject &properties, const QString &key)
{
    // Only null, a missing key, "" and the number 0 fall through to the property; false, an empty
    // object and an empty array count as set. A record method of "" with a property "POST" gives
    // "POST".
    const QJsonValue own = record.value(key);
    const bool unset = own.isUndefined() || own.isNull() || (own.isString() && own.toString().isEmpty())
                       || (own.isDouble() && own.toDouble() == 0);
    return unset ? properties.value(key) : own;
}

// Adds the editor's parameters behind those already in the URL, so "/a?x=1" with y = 2 becomes
// "/a?x=1&y=2". A key that is already present is added a second time, not replaced.
QString urlWithQuery(const QString &url, const QJsonArray &queryParams)
{
    // With nothing to add, the text is returned as typed, without a round trip through QUrl that
    // could normalise it.
    if (queryParams.isEmpty())
        return url;
    QUrl parsed(url);
    QUrlQuery query(parsed);
    for (const QJsonValue &param : queryParams) {
        const QString key = param.toObject().value(QLatin1String("key")).toString();
        // Rows without a key, such as one the user has not filled in yet, are skipped. A value
        // that is not a string is written as an empty one.
        if (!key.isEmpty())
            query.addQueryItem(key, param.toObject().value(QLatin1String("value")).toString());
    }
    parsed.setQuery(query);
    return parsed.toString();
}

// Writes the flat keys that HttpPollingDriver::Settings::fromConfig() looks up first. Some names
// change on the way: pollingInterval becomes interval and dataPath becomes responsePath.
QJsonObject httpConfig(const QJsonObject &record, const QJsonObject &properties)
{
    QJsonObject config;
    config.insert(QStringLiteral("url"), urlWithQuery(pick(record, properties, QStringLiteral("url")).toString(),
                                                      properties.value(QLatin1String("queryParams")).toArray()));
    config.insert(QStringLiteral("method"),
                  pick(record, properties, QStringLiteral("method")).toString(QStringLiteral("GET")));
    // The default applies only when the field is no number. An absent pollingInterval gives 5000,
    // while an explicit 0 passes through as 0 and is raised to 1000 by the polling driver's
    // settings.
    config.insert(QStringLiteral("interval"), record.value(QLatin1String("pollingInterval")).toDouble(5000));
    config.insert(QStringLiteral("timeout"), record.value(QLatin1String("timeout")).toDouble(10000));
    // A stored 0 is kept and means no default is applied; a fraction such as 2.5 is no integer to
    // toInt() and gives 3.
    config.insert(QStringLiteral("retryCount"), record.value(QLatin1String("retryCount")).toInt(3));
    config.insert(QStringLiteral("responsePath"), pick(record, properties, QStringLiteral("dataPath")).toString());
    const QJsonValue headers = pick(record, properties, QStringLiteral("headers"));
    if (headers.isObject())
        config.insert(QStringLiteral("headers"), headers);
    if (properties.contains(QLatin1String("body")))
        config.insert(QStringLiteral("body"), properties.value(QLatin1String("body")));
    // Left out when empty, since the polling driver chooses between mapping fields and taking
    // every key by whether this list has entries.
    const QJsonArray mappings = properties.value(QLatin1String("fieldMappings")).toArray();
    if (!mappings.isEmpty())
        config.insert(QStringLiteral("fieldMappings"), mappings);
    return config;
}

// Builds either a free query or a table with chosen columns, depending on queryMode. Both modes
// end in the same columnTags object, from column name to tag id, so a reader of the config needs
// no second lookup scheme.
QJsonObject sqlConfig(const QJsonObject &record, const QJsonObject &properties)
{
    QJsonObject config;
    const bool sqlMode = properties.value(QLatin1String("queryMode")).toString() == QLatin1String("sql");
    QJsonObject columnTags;
    if (sqlMode) {
        config.insert(QStringLiteral("query"), properties.value(QLatin1String("sqlQuery")));
        for (const QJsonValue &mapping : properties.value(QLatin1String("sqlColumnMappings")).toArray()) {
            const QJsonObject m = mapping.toObject();
            // Inserting an undefined value into a QJsonObject removes the key, so a mapping
            // without "value" leaves no entry for its column. A repeated key keeps the last
            // mapping.
            columnTags.insert(m.value(QLatin1String("key")).toString(), m.value(QLatin1String("value")));
        }
    } else {
        config.insert(QStringLiteral("tableName"), properties.value(QLatin1String("tableName")));
        QJsonArray columns;
        for (const QJsonValue &column : properties.value(QLatin1String("selectedColumns")).toArray()) {
            const QJsonObject c = column.toObject();
            const QString name = c.value(QLatin1String("columnName")).toString();
            columns.append(name);
            // A column without a tagId gets a derived one: "temp" is published as "db_temp".
            columnTags.insert(name, c.value(QLatin1String("tagId")).toString(QStringLiteral("db_") + name));
        }
        config.insert(QStringLiteral("columns"), columns);
    }
    config.insert(QStringLiteral("columnTags"), columnTags);
    config.insert(QStringLiteral("connectionId"), properties.value(QLatin1String("connectionId")));
    // Zero, negative and missing intervals leave the key out altogether, so a reader can tell "not
    // set" from a real period.
    const double interval = record.value(QLatin1String("pollingInterval")).toDouble();
    if (interval > 0)
        config.insert(QStringLiteral("interval"), interval);
    return config;
}

} // namespace

// Ids made in the same millisecond share the time part, so only the random tail tells them apart.
QString newDialogId(const Clock &clock)
{
    return QStringLiteral("ds_") + QString::number(clock.nowMs(), 36) + u'_' + ids::randomBase36(6);
}

QString newQuickId(const QString &type, const Clock &clock)
{
    return type + u'_' + QString::number(clock.nowMs()) + u'_' + ids::randomBase36(6);
}

QStringList extractTagIds(const QJsonObject &source)
{
    // An object under "properties" hides "config" even when it is empty; the two are never
    // combined.
    const QJsonValue properties = source.value(QLatin1String("properties"));
    const QJsonObject holder = properties.isObject() ? properties.toObject()
                                                     : source.value(QLatin1String("config")).toObject();
    QJsonValue ids = holder.value(QLatin1String("tagIds"));
    // Only a missing or null list moves the search on. An empty tagIds array is an answer, and
    // "tags" is then not consulted.
    if (ids.isUndefined() || ids.isNull())
        ids = holder.value(QLatin1String("tags"));
    if (ids.isUndefined() || ids.isNull())
        ids = source.value(QLatin1String("tags"));
    QStringList list;
    for (const QJsonValue &id : ids.toArray())
        list.append(id.toString());
    return list;
}

// Types without a branch, "expression" among them, build nothing here: their own config passes
// through with just the type added.
QJsonObject driverConfigFor(const QJsonObject &record)
{
    const QString type = record.value(QLatin1String("type")).toString();
    const QJsonObject properties = record.value(QLatin1String("properties")).toObject();
    QJsonObject config = record.value(QLatin1String("config")).toObject();
    QJsonObject built;
    if (type == QLatin1String("api") || type == QLatin1String("polling")) {
        built = httpConfig(record, properties);
    } else if (type == QLatin1String("static")) {
        QJsonObject inner;
        if (properties.contains(QLatin1String("variables")))
            inner.insert(QStringLiteral("variables"), properties.value(QLatin1String("variables")));
        if (properties.contains(QLatin1String("jsonContent")))
            inner.insert(QStringLiteral("jsonContent"), properties.value(QLatin1String("jsonContent")));
        built.insert(QStringLiteral("config"), inner);
    } else if (type == QLatin1String("tag") || type == QLatin1String("websocket") || type == QLatin1String("device")) {
        built.insert(QStringLiteral("tagIds"), QJsonArray::fromStringList(extractTagIds(record)));
        if (properties.contains(QLatin1String("deviceId")))
            built.insert(QStringLiteral("deviceId"), properties.value(QLatin1String("deviceId")));
    } else if (type == QLatin1String("sql") || type == QLatin1String("database")) {
        built.insert(QStringLiteral("config"), sqlConfig(record, properties));
    }
    // What the record's own config says wins; the editor's fields fill the rest.
    for (auto it = built.begin(); it != built.end(); ++it) {
        // The merge compares top-level keys only. With config {"interval": 2000} and a
        // pollingInterval of 5000, interval stays 2000; a nested "config" object in the record
        // displaces the built one as a whole.
        if (!config.contains(it.key()))
            config.insert(it.key(), it.value());
    }
    // Set last and unconditionally, so the record's type overrides a differing one inside its
    // config. ExpressionDataSourceDriver::connect() refuses a config whose type does not match.
    config.insert(QStringLiteral("type"), type);
    return config;
}

QJsonObject forStorage(const QJsonObject &record)
{
    QJsonObject properties = record.value(QLatin1String("properties")).toObject();
    QJsonObject connection = properties.value(QLatin1String("connectionConfig")).toObject();
    // Returning early also avoids adding empty "properties" or "connectionConfig" objects to
    // records that had none.
    if (!connection.contains(QLatin1String("password")))
        return record;
    connection.remove(QStringLiteral("password"));
    // toObject() hands out copies, so the shortened object must be put back level by level for the
    // removal to reach the result.
    properties.insert(QStringLiteral("connectionConfig"), connection);
    QJsonObject stored = record;
    stored.insert(QStringLiteral("properties"), properties);
    return stored;
}

} // namespace velmora::data::source_record
