/*
 * Runs a page's data sources from start to teardown: it creates a driver for each enabled source,
 * connects it, and passes received values through the cache to the event bus and the tag handlers.
 * init() replaces the page that ran before, and destroy() ends it. Connections settle through
 * callbacks, so init() and destroy() raise a generation number, which start and reconnect
 * callbacks compare to drop results meant for an earlier page. The registry, cache and per-source
 * maps share the source id as key, so removing a source has to clear its entry in each of them.
 */
#include "data/manager/data_source_manager.h"

#include "core/base/clock.h"
#include "data/sources/data_source_record.h"

#include <QDebug>

namespace velmora::data {

namespace {

// A source has two states. SourceInfo follows the driver's connection status, while its
// SourceStatusEntry uses words such as "active", "idle", "loading" and "paused". STATUS_ERROR is
// written to both.
const QString ACTIVE = QStringLiteral("active");
const QString STATUS_ERROR = QStringLiteral("error");

// Calls `done` once every one of `count` settlements has arrived.
std::function<void()> countdown(int count, std::function<void()> done)
{
    // With nothing to wait for, `done` runs at once; no settlement would ever arrive to trigger
    // it.
    if (count <= 0) {
        if (done)
            done();
        return [] {};
    }
    // The count is shared because each source holds its own copy of the returned function, and all
    // copies must lower the same number. For a count of 2, the second call fires `done`; a third
    // would reach -1 and do nothing.
    auto left = std::make_shared<int>(count);
    return [left, done = std::move(done)] {
        if (--*left == 0 && done)
            done();
    };
}

} // namespace

DataSourceManager::DataSourceManager(DataEventBus &bus, Clock &clock) : m_bus(bus), m_clock(clock) {}

DataSourceManager::~DataSourceManager()
{
    // Tearing down can still emit on the bus, so the bus has to outlive this object.
    destroy();
}

void DataSourceManager::registerDriverFactory(const QString &type, DriverRegistry::Factory factory)
{
    m_registry.registerDriverFactory(type, std::move(factory));
}

QJsonObject DataSourceManager::connectConfigOf(const QString &sourceId, bool withProject) const
{
    // This is a copy, so the project id goes into the connect call without entering the stored
    // configuration.
    QJsonObject config = m_configs.value(sourceId);
    if (withProject && !m_projectId.isEmpty())
        config.insert(QStringLiteral("projectId"), m_projectId);
    return config;
}

void DataSourceManager::attach(const QString &sourceId, IDataSourceDriver *driver)
{
    // The handle is kept because offData() needs it later. The lambda holds a bare `this`, so
    // destroy() and unregisterSource() detach it before they disconnect the driver.
    m_callbacks.insert(sourceId,
                       driver->onData([this, sourceId](const TagValues &values) { receive(sourceId, values); }));
    driver->setEventBus(&m_bus);
}

void DataSourceManager::init(const PageDataSourceGroup &group, Done ready)
{
    // The page id is set before the sources settle, so testing it also catches a page that is
    // still starting.
    if (m_initialized || !m_pageId.isEmpty())
        destroy();
    const quint64 generation = ++m_generation;
    m_pageId = group.pageId;
    m_projectId = group.projectId;
    m_subscriptions.init(group.graphicBindings, group.variables);

    struct Started
    {
        QString id;
        IDataSourceDriver *driver;
        std::optional<Status> settled;
    };
    auto started = std::make_shared<std::vector<Started>>();
    for (const QJsonObject &record : group.dataSources) {
        // Only a real boolean false switches a source off; a missing key or the string "false"
        // leaves it on.
        if (record.value(QLatin1String("enabled")).isBool() && !record.value(QLatin1String("enabled")).toBool())
            continue;
        const QString type = record.value(QLatin1String("type")).toString();
        const QString name = record.value(QLatin1String("name")).toString();
        if (!m_registry.hasFactory(type)) {
            qWarning().noquote() << QStringLiteral(
                                        "[DataSourceManager] No driver for type \"%1\", source \"%2\" skipped")
                                        .arg(type, name);
            continue;
        }
        const QJsonObject config = source_record::driverConfigFor(record);
        auto created = m_registry.createDriver(type, config, name, record.value(QLatin1String("id")).toString());
        if (!created.ok())
            continue;
        const QString id = created.value().id;
        m_configs.insert(id, config);
        // The data handler, the bus and the tag list are set before connect() runs below, so a
        // value pushed while connecting already reaches receive().
        attach(id, created.value().driver);
        QStringList tags;
        for (const VariableRecord &variable : group.variables) {
            if (variable.dataSourceId == id)
                tags.append(variable.tagId);
        }
        // A source that no variable refers to takes its tags from its configuration, or from the
        // record itself when that has no "config" key.
        if (tags.isEmpty())
            tags = source_record::extractTagIds(record.contains(QLatin1String("config")) ? config : record);
        m_subscriptions.subscribeToSource(created.value().driver, tags);
        started->push_back({id, created.value().driver, std::nullopt});
    }

    // Events go out in list order however the sources settle.
    auto announced = std::make_shared<std::size_t>(0);
    auto finished = countdown(int(started->size()), [this, generation, ready] {
        // A listener told about the last source may have started or destroyed a page in the
        // meantime; this page must then not be announced as ready.
        if (generation != m_generation)
            return;
        m_initialized = true;
        m_bus.emitEvent(data_events::MANAGER_READY, {{QStringLiteral("pageId"), m_pageId}});
        if (ready)
            ready();
    });
    // Connecting waits until the list is complete, because a driver may settle inside connect().
    // The countdown must know the full number by then, and the indexes and references into the
    // vector must stay valid.
    for (std::size_t i = 0; i < started->size(); ++i) {
        const Started &source = started->at(i);
        source.driver->connect(connectConfigOf(source.id, true),
                               [this, alive = std::weak_ptr<bool>(m_alive), generation, started, announced, i,
                                finished](const Status &status) {
                                   // `alive` has to be tested first, since reading m_generation
                                   // needs a living manager. The last test ignores a driver that
                                   // reports twice.
                                   if (alive.expired() || generation != m_generation || started->at(i).settled)
                                       return;
                                   started->at(i).settled = status;
                                   // A source that settles early waits for those before it. If
                                   // three sources settle in the order 2, 0, 1, the first callback
                                   // announces nothing, the second announces 0, and the third
                                   // announces 1 and then 2. Each announcement counts as one
                                   // settlement, so the ready event follows the last source's own
                                   // event.
                                   while (*announced < started->size() && started->at(*announced).settled) {
                                       const Started &next = started->at(*announced);
                                       ++*announced;
                                       settleStart(next.id, next.driver, *next.settled);
                                       finished();
                                   }
                               });
    }
}

void DataSourceManager::settleStart(const QString &sourceId, IDataSourceDriver *driver, const Status &status)
{
    SourceInfo *info = m_registry.getSource(sourceId);
    if (!info)
        return;
    if (!status.ok()) {
        info->status = STATUS_ERROR;
        info->lastError = status.error().isEmpty() ? QStringLiteral("Connection failed") : status.error();
    } else {
        // A successful connect call does not by itself mean connected: the driver's own status
        // decides which branch below is taken.
        info->status = driver->getStatus();
        info->lastError = driver->lastError();
    }
    // Events and status entries need a text, so an error without one gets this default.
    const QString error = info->lastError.isEmpty() ? QStringLiteral("Connection failed") : info->lastError;
    if (info->status == driver_status::CONNECTED) {
        m_registry.updateStatusEntry(sourceId, [](SourceStatusEntry &entry) { entry.status = ACTIVE; });
        m_bus.emitEvent(data_events::SOURCE_CONNECTED,
                        {{QStringLiteral("sourceId"), sourceId}, {QStringLiteral("type"), info->type}});
    } else if (info->status == STATUS_ERROR) {
        m_registry.updateStatusEntry(sourceId, [&error](SourceStatusEntry &entry) {
            entry.status = STATUS_ERROR;
            entry.errorMessage = error;
        });
        m_bus.emitEvent(data_events::SOURCE_ERROR,
                        {{QStringLiteral("sourceId"), sourceId}, {QStringLiteral("error"), error}});
    } else {
        // Any other driver status leaves the source idle and sends no event.
        m_registry.updateStatusEntry(sourceId, [](SourceStatusEntry &entry) { entry.status = QStringLiteral("idle"); });
    }
}

void DataSourceManager::destroy(const QString &pageId)
{
    // An empty page id matches whatever page is running; another page's id is ignored, so a late
    // call for an old page cannot end the current one.
    if (!pageId.isEmpty() && pageId != m_pageId)
        return;
    // Raised before the drivers are closed, so a connect callback fired by disconnect() is already
    // out of date.
    ++m_generation;
    for (const QString &id : m_registry.sourceIds()) {
        if (SourceInfo *info = m_registry.getSource(id))
            info->status = driver_status::DISCONNECTED;
        if (IDataSourceDriver *driver = m_registry.getDriver(id)) {
            // Detaching comes before disconnecting, so values pushed while the driver closes no
            // longer reach receive().
            driver->offData(m_callbacks.value(id));
            driver->disconnect();
        }
    }
    // Read before the fields it depends on are reset below. A second destroy() in a row finds
    // nothing running and sends no event.
    const bool wasRunning = m_initialized || !m_pageId.isEmpty();
    m_registry.clear();
    m_cache.clear();
    m_subscriptions.clear();
    m_degradedCounts.clear();
    m_callbacks.clear();
    m_configs.clear();
    m_pageId.clear();
    m_projectId.clear();
    m_initialized = false;
    if (wasRunning)
        m_bus.emitEvent(data_events::MANAGER_DESTROYED, {{QStringLiteral("pageId"), pageId}});
}

void DataSourceManager::receive(const QString &sourceId, const TagValues &values)
{
    const qint64 now = m_clock.nowMs();
    bool degraded = false;
    for (const TagValue &value : values) {
        // One stale or bad value marks the whole batch as degraded.
        if (value.quality == quality::STALE || value.quality == quality::BAD) {
            degraded = true;
            break;
        }
    }
    if (SourceStatusEntry *entry = m_registry.getStatusEntry(sourceId)) {
        entry->lastFetchTime = now;
        // Counts degraded batches in a row: bad, bad, good gives 1, 2, 0. operator[] starts a new
        // source at 0.
        int &count = m_degradedCounts[sourceId];
        if (degraded) {
            ++count;
            entry->status = STATUS_ERROR;
            entry->errorMessage = QStringLiteral("数据质量降级 (连续 %1 次)").arg(count);
            // Every degraded batch from the limit on sends the event, not just the first. With a
            // limit of 3, the third, fourth and fifth would each send one.
            if (count >= MAX_CONSECUTIVE_ERRORS) {
                m_bus.emitEvent(data_events::SOURCE_ERROR,
                                {{QStringLiteral("sourceId"), sourceId},
                                 {QStringLiteral("error"), QStringLiteral("连续 %1 次推送降级数据").arg(count)}});
            }
        } else if (count != 0) {
            // Good data clears only an error that this count raised. With the count at 0, the
            // entry keeps its status, such as "loading" or a failed connection's error.
            count = 0;
            entry->status = ACTIVE;
            entry->errorMessage.clear();
        }
    }
    const QList<TagChange> changes = m_cache.processReceivedData(sourceId, values, now);
    for (const TagChange &change : changes) {
        // Only what the cache reports as changed goes out, and for each change the bus is told
        // before the tag handlers.
        m_bus.emitTagChange(change);
        m_subscriptions.notifyTagValueChanged(change);
    }
}

void DataSourceManager::reconnect(const QString &sourceId, const QString &defaultError, bool markFetch, Done done)
{
    IDataSourceDriver *driver = m_registry.getDriver(sourceId);
    if (!driver) {
        // An unknown source counts as settled, so a countdown waiting for it can still finish.
        if (done)
            done();
        return;
    }
    // `markFetch` separates the two uses. A fetch connects without the project id and shows its
    // progress in the status entry; start() and resume() add the project id and leave the entry
    // alone.
    if (markFetch)
        m_registry.updateStatusEntry(sourceId,
                                     [](SourceStatusEntry &entry) { entry.status = QStringLiteral("loading"); });
    driver->connect(connectConfigOf(sourceId, !markFetch),
                    [this, alive = std::weak_ptr<bool>(m_alive), generation = m_generation, sourceId, defaultError,
                     markFetch, done](const Status &status) {
                        // After a destroy() or a new init() the result is dropped together with
                        // `done`, so callers must not rely on `done` always arriving.
                        if (alive.expired() || generation != m_generation)
                            return;
                        SourceInfo *info = m_registry.getSource(sourceId);
                        // The source may have been unregistered while connecting. Its result is
                        // then not recorded, but `done` still runs below.
                        if (info && status.ok()) {
                            info->status = driver_status::CONNECTED;
                            if (markFetch) {
                                m_registry.updateStatusEntry(sourceId, [this](SourceStatusEntry &entry) {
                                    entry.status = ACTIVE;
                                    entry.lastFetchTime = m_clock.nowMs();
                                });
                            }
                        } else if (info) {
                            info->status = STATUS_ERROR;
                            info->lastError = status.error().isEmpty() ? defaultError : status.error();
                            if (markFetch) {
                                m_registry.updateStatusEntry(sourceId, [info](SourceStatusEntry &entry) {
                                    entry.status = STATUS_ERROR;
                                    entry.errorMessage = info->lastError;
                                });
                            }
                        }
                        if (done)
                            done();
                    });
}

void DataSourceManager::fetchAll(Done done)
{
    const QStringList ids = m_registry.sourceIds();
    // Failed fetches count as well, so `done` means that every source has settled, not that each
    // one succeeded.
    auto finished = countdown(int(ids.size()), std::move(done));
    for (const QString &id : ids)
        reconnect(id, QStringLiteral("Fetch failed"), true, finished);
}

void DataSourceManager::fetchById(const QString &sourceId, Done done)
{
    reconnect(sourceId, QStringLiteral("Fetch failed"), true, std::move(done));
}

QJsonObject DataSourceManager::getStatus() const
{
    return m_registry.buildStatus(m_pageId, int(m_subscriptions.getBindings().size()));
}

QList<GraphicBindingRecord> DataSourceManager::getBindingsByTagId(const QString &tagId) const
{
    return m_subscriptions.getBindingsByTagId(tagId);
}

const VariableRecord *DataSourceManager::getVariableMeta(const QString &tagId) const
{
    return m_subscriptions.getVariableMeta(tagId);
}

SubscriptionManager::Remover DataSourceManager::onTagValueChanged(SubscriptionManager::Handler handler)
{
    return m_subscriptions.onTagValueChanged(std::move(handler));
}

void DataSourceManager::registerSource(const QJsonObject &config, std::function<void(const QString &)> done)
{
    const QString type = config.value(QLatin1String("type")).toString();
    auto created = m_registry.createDriver(type, config.value(QLatin1String("config")).toObject(), type);
    if (!created.ok()) {
        qWarning().noquote() << "[DataSourceManager]" << created.error();
        // An empty id tells the caller that no source was created. A failed connection below still
        // passes the real id, because the source stays registered and start() can try it again.
        if (done)
            done({});
        return;
    }
    const QString id = created.value().id;
    // The whole object is stored and passed to connect(), while the factory above received only
    // its nested "config". No tags are subscribed here; that takes a call to subscribeToSource().
    m_configs.insert(id, config);
    attach(id, created.value().driver);
    created.value().driver->connect(config, [this, alive = std::weak_ptr<bool>(m_alive), id, type,
                                             done](const Status &status) {
        // There is no generation test here: if the source has gone, the lookup below finds
        // nothing, and `done` is still called with the id.
        if (alive.expired())
            return;
        if (SourceInfo *info = m_registry.getSource(id)) {
            if (status.ok()) {
                info->status = driver_status::CONNECTED;
                m_bus.emitEvent(data_events::SOURCE_CONNECTED,
                                {{QStringLiteral("sourceId"), id}, {QStringLiteral("type"), type}});
            } else {
                info->status = STATUS_ERROR;
                info->lastError = status.error();
                m_bus.emitEvent(data_events::SOURCE_ERROR,
                                {{QStringLiteral("sourceId"), id}, {QStringLiteral("error"), status.error()}});
            }
        }
        if (done)
            done(id);
    });
}

void DataSourceManager::unregisterSource(const QString &sourceId)
{
    // Ownership of the driver moves here, so it can still be detached and disconnected after the
    // registry has let go of it. It is destroyed when this method returns.
    std::unique_ptr<IDataSourceDriver> driver = m_registry.removeSource(sourceId);
    if (driver) {
        driver->offData(m_callbacks.take(sourceId));
        driver->disconnect();
    }
    m_configs.remove(sourceId);
    m_degradedCounts.remove(sourceId);
    // Sent even when the id had no driver.
    m_bus.emitEvent(data_events::SOURCE_DISCONNECTED, {{QStringLiteral("sourceId"), sourceId}});
    m_cache.clearCachedTags(sourceId);
}

void DataSourceManager::start(Done done)
{
    QStringList waiting;
    for (const QString &id : m_registry.sourceIds()) {
        // The driver's own status is asked, so sources already connected are not connected again.
        // When all are connected, `done` runs at once.
        if (m_registry.getDriver(id)->getStatus() != driver_status::CONNECTED)
            waiting.append(id);
    }
    auto finished = countdown(int(waiting.size()), std::move(done));
    for (const QString &id : waiting)
        reconnect(id, QStringLiteral("Connection failed"), false, finished);
}

void DataSourceManager::stop()
{
    // Only the connections end. The drivers, their data handlers, the cache and the subscriptions
    // stay, which lets start() pick up where this left off.
    for (const QString &id : m_registry.sourceIds()) {
        m_registry.getSource(id)->status = driver_status::DISCONNECTED;
        m_registry.getDriver(id)->disconnect();
    }
}

void DataSourceManager::pause(const QString &sourceId)
{
    IDataSourceDriver *driver = m_registry.getDriver(sourceId);
    if (!driver)
        return;
    driver->disconnect();
    m_registry.getSource(sourceId)->status = driver_status::DISCONNECTED;
    // The entry tells a paused source from one that merely lost its connection, as SourceInfo
    // reads disconnected in both cases.
    m_registry.updateStatusEntry(sourceId, [](SourceStatusEntry &entry) { entry.status = QStringLiteral("paused"); });
}

void DataSourceManager::resume(const QString &sourceId, Done done)
{
    if (!m_registry.getDriver(sourceId)) {
        if (done)
            done();
        return;
    }
    // Set here because reconnect() does not touch the status entry when `markFetch` is false.
    m_registry.updateStatusEntry(sourceId, [](SourceStatusEntry &entry) { entry.status = ACTIVE; });
    reconnect(sourceId, QStringLiteral("Connection failed"), false, std::move(done));
}

void DataSourceManager::subscribeToSource(const QString &sourceId, const QStringList &tagIds)
{
    m_subscriptions.subscribeToSource(m_registry.getDriver(sourceId), tagIds);
}

std::optional<SourceInfo> DataSourceManager::getSource(const QString &sourceId)
{
    const SourceInfo *info = m_registry.getSource(sourceId);
    // Callers get a copy, which stays valid after the source is unregistered but does not follow
    // later status changes.
    return info ? std::optional<SourceInfo>(*info) : std::nullopt;
}

QString DataSourceManager::sourceOfTag(const QString &tagId) const
{
    // The cache is asked, not the subscriptions. If two sources hold the same tag, the first in
    // registry order wins; if none does, the result is empty.
    for (const QString &id : m_registry.sourceIds()) {
        if (m_cache.sourceHasTag(id, tagId))
            return id;
    }
    return {};
}

void DataSourceManager::writeTag(const QString &sourceId, const QString &tagId, const QJsonValue &value,
                                 IDataSourceDriver::Settled done)
{
    IDataSourceDriver *driver = m_registry.getDriver(sourceId);
    if (!driver) {
        // Reported at once, so the caller is not left waiting for a driver that does not exist.
        if (done)
            done(Status());
        return;
    }
    driver->write(tagId, value, std::move(done));
}

} // namespace velmora::data
