/*
 * Holds one page's data source group, changes it and announces the changes, and previews what a
 * single source delivers. The edit methods do nothing without a group and emit groupChanged after
 * a change; variables and bindings are linked by tag id, so removing a variable also removes the
 * bindings that name its tag. A preview starts in fetchDataSourceData, which branches on the
 * source type: static values, tag values, an API reply or a description of the configuration all
 * become the same kind of items and end in finishFetch. A serial number lets just the latest
 * preview deliver its result.
 */
#include "data/manager/page_data_source_store.h"

#include "core/graphics/json_path.h"
#include "data/manager/data_source_manager.h"
#include "data/manager/source_summary.h"
#include "data/sources/data_http_client.h"
#include "data/sources/data_source_record.h"
#include "data/sources/json_text.h"

#include <QDateTime>
#include <QJsonDocument>

namespace velmora::data {

namespace {

// A missing key and a value that is not a string both read as empty, so an id stored as the number
// 5 is not found under "5".
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// The record's field when it is set (not absent, not "", not 0), else the property's.
QJsonValue recordOrProperty(const QJsonObject &record, const QJsonObject &properties, const char *key)
{
    // `false`, an empty object and an empty list count as set and hide the property, whereas a
    // record timeout of 0 gives way to a property of 5000.
    const QJsonValue own = record.value(QLatin1String(key));
    const bool unset = own.isUndefined() || own.isNull() || (own.isString() && own.toString().isEmpty())
                       || (own.isDouble() && own.toDouble() == 0);
    return unset ? properties.value(QLatin1String(key)) : own;
}

QString indentedJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).trimmed();
}

} // namespace

PageDataSourceStore::PageDataSourceStore(Services services, QObject *parent) :
    QObject(parent),
    m_services(std::move(services))
{
}

PageDataSourceStore::~PageDataSourceStore() = default;

QList<GraphicBindingRecord> PageDataSourceStore::graphicBindings() const
{
    // Without a group the list is empty, so the binding lookups below need no check of their own.
    return m_group ? m_group->graphicBindings : QList<GraphicBindingRecord>();
}

QHash<QString, QList<VariableRecord>> PageDataSourceStore::variablesByDataSource() const
{
    // Variables keep their page order within each source; those without a source gather under the
    // empty id.
    QHash<QString, QList<VariableRecord>> grouped;
    for (const VariableRecord &variable : variables())
        grouped[variable.dataSourceId].append(variable);
    return grouped;
}

void PageDataSourceStore::initGroup(const QString &pageId)
{
    PageDataSourceGroup group;
    group.pageId = pageId;
    loadGroup(group);
}

void PageDataSourceStore::loadGroup(const PageDataSourceGroup &group)
{
    // Replaces the whole group, so a pointer obtained from bindingOf before this call no longer
    // holds. The selected graphic and the last fetch result are left as they are.
    m_group = group;
    emit groupChanged();
}

void PageDataSourceStore::clearGroup()
{
    m_group.reset();
    emit groupChanged();
}

std::optional<QJsonObject> PageDataSourceStore::toJSON() const
{
    // No group gives nullopt, which a caller can tell from a group that is merely empty.
    if (!m_group)
        return std::nullopt;
    // Works on a copy, because each source record is replaced by its storage form while the group
    // in use must keep its own.
    PageDataSourceGroup stored = *m_group;
    for (QJsonObject &source : stored.dataSources)
        source = source_record::forStorage(source);
    return stored.toJSON();
}

void PageDataSourceStore::addDataSource(const QJsonObject &record)
{
    if (!m_group)
        return;
    // Ids have to be unique beforehand: nothing is compared here, and lookups by id stop at the
    // first match.
    m_group->dataSources.append(record);
    emit groupChanged();
}

void PageDataSourceStore::updateDataSource(const QString &id, const QJsonObject &changes)
{
    if (!m_group)
        return;
    for (QJsonObject &source : m_group->dataSources) {
        if (text(source, "id") != id)
            continue;
        // Merges top-level keys only. A change that names `properties` replaces that whole object,
        // so the caller has to pass it complete; keys not named keep their values.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            source.insert(it.key(), it.value());
        emit groupChanged();
        return;
    }
}

void PageDataSourceStore::removeDataSource(const QString &id)
{
    if (!m_group)
        return;
    m_group->dataSources.removeIf([&id](const QJsonObject &source) { return text(source, "id") == id; });
    // The tag ids have to be gathered before the variables go, since the bindings to remove are
    // found through them.
    QStringList tags;
    for (const VariableRecord &variable : std::as_const(m_group->variables)) {
        if (variable.dataSourceId == id)
            tags.append(variable.tagId);
    }
    m_group->graphicBindings.removeIf(
        [&tags](const GraphicBindingRecord &binding) { return tags.contains(binding.tagId); });
    m_group->variables.removeIf([&id](const VariableRecord &variable) { return variable.dataSourceId == id; });
    emit groupChanged();
}

std::optional<QJsonObject> PageDataSourceStore::getDataSourceById(const QString &id) const
{
    for (const QJsonObject &source : dataSources()) {
        if (text(source, "id") == id)
            return source;
    }
    return std::nullopt;
}

// Derives variables from the configuration of the sources. The types keep their tags in different
// places, so each branch reads its own list and turns it into uniform candidates for addVariables.
// This only adds: a variable whose tag is already known keeps its name, type and values, and one
// whose tag has left the configuration stays.
void PageDataSourceStore::syncVariablesFromSources()
{
    if (!m_group)
        return;
    QList<VariableRecord> candidates;
    const auto candidate = [&candidates](const QString &sourceId, const QString &tagId, const QString &tagName,
                                         const QString &dataType) {
        VariableRecord variable;
        variable.tagId = tagId;
        // An unnamed tag shows its id, and a type left open becomes float, the same default as in
        // VariableRecord.
        variable.tagName = tagName.isEmpty() ? tagId : tagName;
        variable.dataSourceId = sourceId;
        variable.dataType = dataType.isEmpty() ? QStringLiteral("float") : dataType;
        candidates.append(variable);
    };
    for (const QJsonObject &source : std::as_const(m_group->dataSources)) {
        const QString id = text(source, "id");
        const QString type = text(source, "type");
        const QJsonObject properties = source.value(QLatin1String("properties")).toObject();
        const auto each = [&](const char *listKey, const std::function<void(const QJsonObject &)> &add) {
            for (const QJsonValue &entry : properties.value(QLatin1String(listKey)).toArray())
                add(entry.toObject());
        };
        if (type == QLatin1String("tag") || type == QLatin1String("device")) {
            const QStringList ids = source_record::extractTagIds(source);
            // Names and types are matched to the ids by position. They may be shorter lists:
            // QJsonArray::at gives an undefined value past the end, which reads as empty, and the
            // candidate takes its defaults. With the ids a and b and the single name Pump, b is
            // named b.
            QJsonArray names = properties.value(QLatin1String("tagNames")).toArray();
            if (names.isEmpty())
                names = source.value(QLatin1String("tags")).toArray();
            const QJsonArray types = properties.value(QLatin1String("dataTypes")).toArray();
            for (qsizetype i = 0; i < ids.size(); ++i)
                candidate(id, ids.at(i), names.at(i).toString(), types.at(i).toString());
        } else if (type == QLatin1String("api")) {
            each("fieldMappings", [&](const QJsonObject &m) {
                candidate(id, text(m, "tagId"), text(m, "tagName"), text(m, "dataType"));
            });
        } else if (type == QLatin1String("sql") || type == QLatin1String("database")) {
            // In sql mode a mapping's `value` holds the tag id and its `key` the name; no type is
            // passed, so these variables become float.
            if (text(properties, "queryMode") == QLatin1String("sql"))
                each("sqlColumnMappings",
                     [&](const QJsonObject &m) { candidate(id, text(m, "value"), text(m, "key"), {}); });
            else
                each("selectedColumns", [&](const QJsonObject &c) {
                    // A column without a tag name goes by its column name; one without a tag id is
                    // dropped later, in addVariables.
                    const QString name = text(c, "tagName").isEmpty() ? text(c, "columnName") : text(c, "tagName");
                    candidate(id, text(c, "tagId"), name, text(c, "dataType"));
                });
        } else if (type == QLatin1String("static")) {
            each("variables", [&](const QJsonObject &v) {
                candidate(id, text(v, "tagId"), text(v, "tagName"), text(v, "dataType"));
            });
        }
    }
    addVariables(candidates);
}

void PageDataSourceStore::addVariables(const QList<VariableRecord> &variables)
{
    if (!m_group)
        return;
    bool added = false;
    for (const VariableRecord &variable : variables) {
        // The lookup sees variables appended earlier in this loop, so of two entries with the same
        // tag the first wins. One signal covers the whole batch, or none if nothing was new.
        if (variable.tagId.isEmpty() || getVariableByTagId(variable.tagId))
            continue;
        m_group->variables.append(variable);
        added = true;
    }
    if (added)
        emit groupChanged();
}

void PageDataSourceStore::updateVariableValue(const QString &tagId, const QJsonValue &value, const QString &quality)
{
    if (!m_group)
        return;
    for (VariableRecord &variable : m_group->variables) {
        if (variable.tagId != tagId)
            continue;
        // Run-time values live in `extra`, so the record's toJSON writes them too. An empty
        // quality leaves the previous one in place.
        variable.extra.insert(QStringLiteral("currentValue"), value);
        if (!quality.isEmpty())
            variable.extra.insert(QStringLiteral("quality"), quality);
        // JSON numbers are doubles, which hold millisecond timestamps exactly.
        variable.extra.insert(QStringLiteral("lastUpdate"), double(m_services.clock.nowMs()));
        emit groupChanged();
        return;
    }
}

void PageDataSourceStore::removeVariable(const QString &tagId)
{
    if (!m_group)
        return;
    m_group->variables.removeIf([&tagId](const VariableRecord &variable) { return variable.tagId == tagId; });
    // Otherwise a graphic would still point at a tag the page no longer has. The signal waits
    // until both lists agree.
    m_group->graphicBindings.removeIf([&tagId](const GraphicBindingRecord &binding) { return binding.tagId == tagId; });
    emit groupChanged();
}

std::optional<VariableRecord> PageDataSourceStore::getVariableByTagId(const QString &tagId) const
{
    for (const VariableRecord &variable : variables()) {
        if (variable.tagId == tagId)
            return variable;
    }
    return std::nullopt;
}

QList<VariableRecord> PageDataSourceStore::getVariablesByDataSourceId(const QString &sourceId) const
{
    // Groups all variables and picks one list; an unknown id gives an empty one.
    return variablesByDataSource().value(sourceId);
}

// The pointer leads into the group's own list and holds only until that list changes, so it must
// be used at once and not kept. Null means there is no group or no binding for the graphic.
GraphicBindingRecord *PageDataSourceStore::bindingOf(const QString &graphicId)
{
    if (!m_group)
        return nullptr;
    for (GraphicBindingRecord &binding : m_group->graphicBindings) {
        if (binding.graphicId == graphicId)
            return &binding;
    }
    return nullptr;
}

// Binding a graphic again redirects its existing record instead of adding a second one, and leaves
// the scripts, property path and last execution untouched. Both public bind methods end here.
void PageDataSourceStore::bind(const QString &graphicId, const QString &graphicName, const QString &graphicType,
                               const QString &tagId, const QString &dataSourceId)
{
    if (!m_group)
        return;
    GraphicBindingRecord *binding = bindingOf(graphicId);
    if (!binding) {
        m_group->graphicBindings.append(GraphicBindingRecord{});
        // Taken after the append, which may move the list's storage.
        binding = &m_group->graphicBindings.last();
    }
    binding->graphicId = graphicId;
    binding->graphicName = graphicName;
    binding->graphicType = graphicType;
    binding->tagId = tagId;
    binding->dataSourceId = dataSourceId;
    emit groupChanged();
}

void PageDataSourceStore::bindGraphicToVariable(const QString &graphicId, const QString &graphicName,
                                                const QString &graphicType, const QString &tagId)
{
    // The empty source id also clears one left from an earlier binding to a whole source.
    bind(graphicId, graphicName, graphicType, tagId, {});
}

void PageDataSourceStore::bindGraphicToDataSource(const QString &graphicId, const QString &graphicName,
                                                  const QString &graphicType, const QString &dataSourceId)
{
    // The source id stands in for the tag id, so getBindingsByTagId finds this binding when asked
    // for the source id. The filled dataSourceId tells it from a binding to a variable.
    bind(graphicId, graphicName, graphicType, dataSourceId, dataSourceId);
}

void PageDataSourceStore::unbindGraphic(const QString &graphicId)
{
    if (!m_group)
        return;
    // The signal follows even if the graphic had no binding, so listeners may be called without a
    // change.
    m_group->graphicBindings.removeIf([&graphicId](const GraphicBindingRecord &b) { return b.graphicId == graphicId; });
    emit groupChanged();
}

std::optional<GraphicBindingRecord> PageDataSourceStore::getBindingByGraphicId(const QString &graphicId) const
{
    for (const GraphicBindingRecord &binding : graphicBindings()) {
        if (binding.graphicId == graphicId)
            return binding;
    }
    return std::nullopt;
}

QList<GraphicBindingRecord> PageDataSourceStore::getBindingsByTagId(const QString &tagId) const
{
    // Several graphics may follow one tag; they come back in page order.
    QList<GraphicBindingRecord> found;
    for (const GraphicBindingRecord &binding : graphicBindings()) {
        if (binding.tagId == tagId)
            found.append(binding);
    }
    return found;
}

void PageDataSourceStore::updateBindingScripts(const QString &graphicId, const std::optional<QString> &filterScript,
                                               const std::optional<QString> &driverScript)
{
    GraphicBindingRecord *binding = bindingOf(graphicId);
    if (!binding)
        return;
    // nullopt leaves a script as it is, while an empty string clears it, and the record's toJSON
    // then omits the key.
    if (filterScript)
        binding->filterScript = *filterScript;
    if (driverScript)
        binding->driverScript = *driverScript;
    emit groupChanged();
}

void PageDataSourceStore::updateBindingExecutionStatus(const QString &graphicId, bool success, double elapsedMs)
{
    GraphicBindingRecord *binding = bindingOf(graphicId);
    if (!binding)
        return;
    // Replaces the previous entry as a whole, so just the latest run is kept.
    binding->lastExecution = {{QStringLiteral("timestamp"), double(m_services.clock.nowMs())},
                              {QStringLiteral("elapsed"), elapsedMs},
                              {QStringLiteral("success"), success}};
    emit groupChanged();
}

QStringList PageDataSourceStore::getUnboundGraphics(const QStringList &graphicIds) const
{
    QStringList unbound;
    for (const QString &id : graphicIds) {
        // Keeps the order of the ids given; without a group they all come back as unbound.
        if (!getBindingByGraphicId(id))
            unbound.append(id);
    }
    return unbound;
}

void PageDataSourceStore::selectGraphic(const QString &graphicId)
{
    m_selectedGraphicId = graphicId;
    emit selectionChanged();
}

void PageDataSourceStore::clearFetchResult()
{
    // Empties just the result. The serial stays the same, so a fetch under way is not cancelled
    // and can still deliver.
    m_fetchResult = {};
    emit fetchChanged();
}

QJsonObject PageDataSourceStore::item(const QString &tagId, const QJsonValue &value, const QString &quality,
                                      const QJsonValue &dataType, qint64 at) const
{
    // A time of 0 or less means unknown, and the current time is shown instead.
    const qint64 when = at > 0 ? at : m_services.clock.nowMs();
    // An undefined value becomes null, because inserting undefined into a QJsonObject drops the
    // key and readers of an entry would find no `value`. The time is given in the local time zone.
    QJsonObject entry{{QStringLiteral("tagId"), tagId},
                      {QStringLiteral("value"), value.isUndefined() ? QJsonValue(QJsonValue::Null) : value},
                      {QStringLiteral("quality"), quality},
                      {QStringLiteral("time"),
                       QDateTime::fromMSecsSinceEpoch(when).toString(QStringLiteral("HH:mm:ss"))}};
    if (!dataType.isUndefined() && !dataType.isNull())
        entry.insert(QStringLiteral("dataType"), dataType);
    return entry;
}

void PageDataSourceStore::finishFetch(const QJsonObject &result, const std::function<void(const QJsonObject &)> &done)
{
    // State first, then the signal, then the callback: listeners of fetchChanged and `done` both
    // find the result in place and loading over, and a new fetch begun from `done` is not
    // overwritten by this one. A result without `error` clears the error text.
    m_fetchResult = result;
    m_fetchError = result.value(QLatin1String("error")).toString();
    m_fetchLoading = false;
    emit fetchChanged();
    if (done)
        done(result);
}

// Previews one source without changing the group. `done` receives an object with the source's id,
// name and type, its items and a timestamp, plus `error` if something failed. It is not called
// once a later fetch has started.
void PageDataSourceStore::fetchDataSourceData(const QString &sourceId, std::function<void(const QJsonObject &)> done)
{
    const quint64 serial = ++m_fetchSerial;
    m_fetchLoading = true;
    m_fetchError.clear();
    m_fetchResult = {};
    emit fetchChanged();
    const auto finish = [this, alive = std::weak_ptr<bool>(m_alive), serial, sourceId, done](QJsonObject result) {
        // The alive test has to come first, as m_fetchSerial may be read only while the store
        // exists. If fetches 1 and 2 start in turn, a late answer to 1 finds the serial at 2 and
        // is dropped, its callback included.
        if (alive.expired() || serial != m_fetchSerial)
            return;
        // Serves the early exit for an unknown id, which has no record to take a name and type
        // from; the other paths bring sourceType along.
        if (!result.contains(QLatin1String("sourceType"))) {
            result.insert(QStringLiteral("sourceId"), sourceId);
            result.insert(QStringLiteral("sourceName"), sourceId);
            result.insert(QStringLiteral("sourceType"), QStringLiteral("unknown"));
            result.insert(QStringLiteral("items"), QJsonArray());
        }
        result.insert(QStringLiteral("timestamp"), double(m_services.clock.nowMs()));
        finishFetch(result, done);
    };
    const std::optional<QJsonObject> found = getDataSourceById(sourceId);
    if (!found) {
        finish(QJsonObject{{QStringLiteral("error"), QString(QStringLiteral("Data source not found: ") + sourceId)},
                           {QStringLiteral("errorType"), QStringLiteral("unknown")}});
        return;
    }
    const QJsonObject &source = *found;
    const QString type = text(source, "type");
    const QJsonObject properties = source.value(QLatin1String("properties")).toObject();
    QJsonObject result{{QStringLiteral("sourceId"), sourceId},
                       {QStringLiteral("sourceName"), text(source, "name").isEmpty() ? sourceId : text(source, "name")},
                       {QStringLiteral("sourceType"), type}};
    // rawData appears only where a branch passes it.
    const auto withItems = [&result](QJsonArray items, const QJsonValue &raw = QJsonValue::Undefined) {
        result.insert(QStringLiteral("items"), items);
        if (!raw.isUndefined())
            result.insert(QStringLiteral("rawData"), raw);
        return result;
    };
    const auto configItem = [&](const QJsonObject &shown) {
        return QJsonArray{item(QStringLiteral("config"), indentedJson(shown), quality::UNCERTAIN)};
    };
    // Only an explicit false disables a source; a missing or non-boolean `enabled` counts as on.
    if (source.value(QLatin1String("enabled")).isBool() && !source.value(QLatin1String("enabled")).toBool()) {
        result.insert(QStringLiteral("error"), QStringLiteral("数据源已禁用"));
        finish(withItems({}));
        return;
    }
    if (type == QLatin1String("static")) {
        // Static values come straight from the configuration, so they count as good without a
        // request; the list goes along unchanged as rawData.
        QJsonArray items;
        const QJsonArray list = properties.value(QLatin1String("variables")).toArray();
        for (const QJsonValue &entry : list) {
            const QJsonObject v = entry.toObject();
            items.append(item(text(v, "tagId"), v.value(QLatin1String("value")), quality::GOOD,
                              v.value(QLatin1String("dataType"))));
        }
        finish(withItems(items, list));
    } else if (type == QLatin1String("api")) {
        // `result` is copied into the callback because the reply may come after this function has
        // returned. Its id, name and type are laid over what fetchApi hands back.
        fetchApi(source, [finish, result](QJsonObject fetched) {
            for (auto it = result.begin(); it != result.end(); ++it)
                fetched.insert(it.key(), it.value());
            finish(fetched);
        });
    } else if (type == QLatin1String("tag") || type == QLatin1String("device")) {
        const QStringList ids = source_record::extractTagIds(source);
        DataSourceManager *manager = m_services.manager;
        // The manager is used only if it is running and has a driver for this source; otherwise
        // the tags are read one at a time further down.
        if (manager && manager->initialized() && manager->getDriver(sourceId)) {
            manager->fetchById(sourceId, [this, manager, ids, finish, withItems] {
                QJsonArray items;
                for (const QString &id : ids) {
                    const TagValue *cached = manager->getCachedValue(id);
                    items.append(
                        cached ? item(id, cached->value, cached->quality, QJsonValue::Undefined, cached->timestamp)
                               : item(id, QJsonValue::Null, quality::UNCERTAIN));
                }
                finish(withItems(items));
            });
            return;
        }
        QJsonArray items;
        // With a source name but no tags, the preview shows that part of the configuration instead
        // of staying blank.
        if (ids.isEmpty() && properties.contains(QLatin1String("sourceName"))) {
            items = configItem({{QStringLiteral("sourceName"), properties.value(QLatin1String("sourceName"))},
                                {QStringLiteral("tagIds"), QJsonArray()}});
        }
        for (const QString &id : ids) {
            // Without the realtime service an empty snapshot stands in, so each tag still gets its
            // entry. An empty quality is shown as uncertain.
            const TagSnapshot snapshot = m_services.realtime ? readTagSnapshot(id, {}, *m_services.realtime)
                                                             : TagSnapshot{id, id, {}, {}, 0};
            items.append(item(id, snapshot.currentValue,
                              snapshot.quality.isEmpty() ? quality::UNCERTAIN : snapshot.quality, QJsonValue::Undefined,
                              snapshot.lastUpdate));
        }
        finish(withItems(items));
    } else if (type == QLatin1String("sql") || type == QLatin1String("database")) {
        // No query is run here. The preview shows the SQL text or, in the other mode, one null
        // entry per selected column. If the part that belongs to the mode is empty, the properties
        // are shown in their storage form.
        const QString mode = text(properties, "queryMode");
        const QJsonArray columns = properties.value(QLatin1String("selectedColumns")).toArray();
        QJsonArray items;
        if (mode == QLatin1String("sql") && !text(properties, "sqlQuery").isEmpty()) {
            items.append(item(QStringLiteral("query"), text(properties, "sqlQuery"), quality::UNCERTAIN));
        } else if (mode != QLatin1String("sql") && !columns.isEmpty()) {
            for (const QJsonValue &column : columns) {
                const QJsonObject c = column.toObject();
                // Falls back to the column name, so that a column without a tag id can still be
                // recognised.
                const QString tag = text(c, "tagId").isEmpty() ? text(c, "columnName") : text(c, "tagId");
                items.append(item(tag, QJsonValue::Null, quality::UNCERTAIN, c.value(QLatin1String("dataType"))));
            }
        } else {
            items = configItem(source_record::forStorage(source).value(QLatin1String("properties")).toObject());
        }
        finish(withItems(items));
    } else {
        // A type not handled above is no error: its configuration is shown as one uncertain entry.
        finish(withItems(configItem({{QStringLiteral("type"), type},
                                     {QStringLiteral("name"), text(source, "name")},
                                     {QStringLiteral("config"), properties}})));
    }
}

// Sends the configured request and hands `finish` an object with items and, once a request was
// made, rawData; failures add error and errorType. The caller adds the source's identity. `finish`
// runs at most once: from the timer, from the reply or, without a URL or HTTP client, at once.
void PageDataSourceStore::fetchApi(const QJsonObject &source, std::function<void(QJsonObject)> finish)
{
    const QJsonObject properties = source.value(QLatin1String("properties")).toObject();
    const QString url = recordOrProperty(source, properties, "url").toString();
    if (url.isEmpty() || !m_services.http) {
        finish({{QStringLiteral("items"),
                 QJsonArray{item(QStringLiteral("config"), indentedJson(properties), quality::UNCERTAIN)}}});
        return;
    }
    DataHttpRequest request;
    request.url = QUrl(url);
    // Upper case, so that a configured `post` passes the comparison with POST below.
    request.method =
        recordOrProperty(source, properties, "method").toString(QStringLiteral("GET")).toUpper().toLatin1();
    // A missing or non-numeric timeout, zero and negative ones all end as 30000 ms.
    const double timeout = recordOrProperty(source, properties, "timeout").toDouble(30000);
    request.timeoutMs = timeout > 0 ? int(timeout) : 30000;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // Headers are not merged: if the record has a header object, even an empty one, those in the
    // properties are ignored.
    const QJsonValue headers = source.value(QLatin1String("headers")).isObject()
                                   ? source.value(QLatin1String("headers"))
                                   : properties.value(QLatin1String("headers"));
    const QJsonObject headerObject = headers.toObject();
    for (auto it = headerObject.begin(); it != headerObject.end(); ++it)
        request.headers.append(qMakePair(it.key().toLatin1(), it.value().toString().toUtf8()));
    const QJsonValue body = recordOrProperty(source, properties, "body");
    // A body given as a string goes out as written, without added quotes; other values are
    // serialised to JSON. Methods other than POST get no body.
    if (request.method == "POST" && !body.isUndefined() && !body.isNull())
        request.body = body.isString() ? body.toString().toUtf8() : jsonText(body);
    const QString dataPath = recordOrProperty(source, properties, "dataPath").toString();
    const QJsonArray mappings = properties.value(QLatin1String("fieldMappings")).toArray();

    // Shared by the timer and the reply, since either may come first. std::exchange sets the flag
    // and returns its old value: the first to arrive reads false and goes on, the second reads
    // true and stops.
    auto settled = std::make_shared<bool>(false);
    // The failure kinds timeout, network and parse share this shape. The message appears as a bad
    // entry among the items, with the kind in its dataType, and again under `error`, from where
    // finishFetch takes the error text.
    const auto failure = [this](const QString &message, const QString &kind) {
        QJsonObject error = item(QStringLiteral("error"), QString(QStringLiteral("API fetch failed: ") + message),
                                 quality::BAD);
        error.insert(QStringLiteral("dataType"), kind);
        return QJsonObject{{QStringLiteral("items"), QJsonArray{error}},
                           {QStringLiteral("rawData"),
                            QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("errorType"), kind}}},
                           {QStringLiteral("error"), message},
                           {QStringLiteral("errorType"), kind}};
    };
    // Scheduled before the send, so that the reply handler can capture the timer id and cancel it
    // even if the answer arrives within `send`.
    const Clock::TimerId timer = m_services.clock.schedule(request.timeoutMs, [settled, finish, failure] {
        if (std::exchange(*settled, true))
            return;
        finish(failure(QStringLiteral("timeout"), QStringLiteral("timeout")));
    });
    m_services.http->send(request, [this, alive = std::weak_ptr<bool>(m_alive), settled, timer, finish, failure,
                                    dataPath, mappings](const DataHttpReply &reply) {
        if (alive.expired() || std::exchange(*settled, true))
            return;
        m_services.clock.cancel(timer);
        if (!reply.reached) {
            finish(failure(reply.error, QStringLiteral("network")));
            return;
        }
        QString parseError;
        const std::optional<QJsonValue> parsed = parseJson(reply.body, &parseError);
        if (!parsed) {
            finish(failure(parseError, QStringLiteral("parse")));
            return;
        }
        QJsonValue data = *parsed;
        // Narrows the data for the items only; rawData below still carries the whole parsed reply.
        if (!dataPath.isEmpty())
            data = json_path::get(data, json_path::split(dataPath));
        QJsonArray items;
        // Mappings take precedence over the shape of the data, and their number is not limited by
        // MAX_FETCH_ITEMS.
        if (!mappings.isEmpty()) {
            for (const QJsonValue &entry : mappings) {
                const QJsonObject m = entry.toObject();
                QJsonValue value = json_path::get(data, json_path::split(text(m, "jsonPath")));
                // Scale first, then offset: 250 with scale 0.1 and offset -40 gives 25, then -15.
                // Text and other non-numeric values pass unchanged.
                if (value.isDouble()) {
                    double number = value.toDouble();
                    if (m.value(QLatin1String("scale")).isDouble() && m.value(QLatin1String("scale")).toDouble() != 1)
                        number *= m.value(QLatin1String("scale")).toDouble();
                    if (m.value(QLatin1String("offset")).isDouble())
                        number += m.value(QLatin1String("offset")).toDouble();
                    value = number;
                }
                items.append(item(text(m, "tagId"), value, quality::GOOD, m.value(QLatin1String("dataType"))));
            }
        } else if (data.isArray()) {
            const QJsonArray list = data.toArray();
            // Unmapped list elements are named by index, api_item_0, api_item_1 and so on, up to
            // the limit.
            for (qsizetype i = 0; i < list.size() && i < MAX_FETCH_ITEMS; ++i)
                items.append(item(QStringLiteral("api_item_%1").arg(i), list.at(i), quality::GOOD));
        } else if (data.isObject()) {
            const QJsonObject object = data.toObject();
            // QJsonObject iterates in key order, so if there are too many fields the limit keeps
            // those that sort first.
            for (auto it = object.begin(); it != object.end() && items.size() < MAX_FETCH_ITEMS; ++it)
                items.append(item(it.key(), it.value(), quality::GOOD));
        }
        // A bare number or string without mappings yields no items, but it still shows up in
        // rawData.
        finish({{QStringLiteral("items"), items}, {QStringLiteral("rawData"), *parsed}});
    });
}

} // namespace velmora::data
