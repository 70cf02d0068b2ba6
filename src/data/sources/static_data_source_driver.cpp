/*
 * Turns a static data source configuration into tag values and hands them to subscribers.
 * initialValues unwraps the configuration and reads it into pairs; connect stores those in
 * m_values and delivers them as one batch. Later changes come through setTagValue and
 * setTagValues, which store and deliver, or through write, which only stores. The hash therefore
 * holds the latest value of each tag, whichever way it came in.
 */
#include "data/sources/static_data_source_driver.h"

#include "data/sources/json_text.h"

#include <QJsonArray>

namespace velmora::data {

namespace {

// A nested "config" object is used when the outer "type" is "static", or when the nested object
// itself has "variables" or a "value". Otherwise the outer object is taken as the settings. A
// "value" of null counts as present, since only a missing key reads as undefined.
QJsonObject innerConfig(const QJsonObject &config)
{
    const QJsonValue inner = config.value(QLatin1String("config"));
    if (!inner.isObject())
        return config;
    const QJsonObject object = inner.toObject();
    if (config.value(QLatin1String("type")).toString() == QLatin1String("static"))
        return object;
    const QJsonValue value = object.value(QLatin1String("value"));
    if (object.contains(QLatin1String("variables")) || !(value.isUndefined()))
        return object;
    return config;
}

// The elements of a variable list that name a tag.
QList<QPair<QString, QJsonValue>> fromVariableList(const QJsonArray &list)
{
    QList<QPair<QString, QJsonValue>> entries;
    for (const QJsonValue &element : list) {
        const QJsonValue tagId = element.toObject().value(QLatin1String("tagId"));
        // An element without a string tagId is dropped, while one without a "value" stays in the
        // list with an undefined value.
        if (tagId.isString())
            entries.append({tagId.toString(), element.toObject().value(QLatin1String("value"))});
    }
    return entries;
}

} // namespace

StaticDataSourceDriver::StaticDataSourceDriver(Clock &clock) :
    AbstractBaseDriver(clock, QStringLiteral("StaticDataSourceDriver"))
{
}

// Sources are tried in order: a non-empty "variables" list, then "jsonContent", then a single
// "value". Text that does not parse falls through to "value", but a parsed array or object decides
// the result even if it yields no entries.
QList<QPair<QString, QJsonValue>> StaticDataSourceDriver::initialValues(const QJsonObject &config,
                                                                        const QStringList &subscribed)
{
    const QJsonObject inner = innerConfig(config);
    const QJsonArray variables = inner.value(QLatin1String("variables")).toArray();
    if (!variables.isEmpty())
        return fromVariableList(variables);
    const QJsonValue jsonContent = inner.value(QLatin1String("jsonContent"));
    if (jsonContent.isString()) {
        if (const auto parsed = parseJson(jsonContent.toString().toUtf8())) {
            if (parsed->isArray())
                return fromVariableList(parsed->toArray());
            if (parsed->isObject()) {
                const QJsonObject object = parsed->toObject();
                if (object.value(QLatin1String("variables")).isArray())
                    return fromVariableList(object.value(QLatin1String("variables")).toArray());
                // A plain object maps each key to a tag: {"a": 1, "b": 2} gives a = 1 and b = 2.
                QList<QPair<QString, QJsonValue>> entries;
                for (auto it = object.begin(); it != object.end(); ++it)
                    entries.append({it.key(), it.value()});
                return entries;
            }
        }
    }
    const QJsonValue value = inner.value(QLatin1String("value"));
    if (!value.isUndefined())
        return {{subscribed.isEmpty() ? QString(DEFAULT_TAG) : subscribed.first(), value}};
    return {};
}

void StaticDataSourceDriver::connect(const QJsonObject &config, Settled settled)
{
    setRawConfig(config);
    setStatus(driver_status::CONNECTED);
    // The entries are worked out before settled runs, so a subscription made inside that callback
    // does not change which tag receives a single value.
    const auto entries = initialValues(config, subscribedTags());
    if (settled)
        settled(Status());
    if (entries.isEmpty())
        return;
    TagValues values;
    const qint64 now = clock().nowMs();
    for (const auto &[tagId, value] : entries) {
        m_values.insert(tagId, value);
        values.append(TagValue{tagId, value, quality::GOOD, now, QString(SOURCE_ID)});
    }
    deliver(values);
}

void StaticDataSourceDriver::disconnect()
{
    // The stored values stay, so storedValue still answers after a disconnect.
    setStatus(driver_status::DISCONNECTED);
}

void StaticDataSourceDriver::write(const QString &tagId, const QJsonValue &value, Settled done)
{
    m_values.insert(tagId, value);
    if (done)
        done(Status());
}

void StaticDataSourceDriver::setTagValue(const QString &tagId, const QJsonValue &value, const QString &quality)
{
    m_values.insert(tagId, value);
    deliver({TagValue{tagId, value, quality, clock().nowMs(), QString(SOURCE_ID)}});
}

void StaticDataSourceDriver::setTagValues(const QJsonObject &valuesByTagId)
{
    TagValues values;
    const qint64 now = clock().nowMs();
    for (auto it = valuesByTagId.begin(); it != valuesByTagId.end(); ++it) {
        m_values.insert(it.key(), it.value());
        values.append(TagValue{it.key(), it.value(), quality::GOOD, now, QString(SOURCE_ID)});
    }
    deliver(values);
}

} // namespace velmora::data
