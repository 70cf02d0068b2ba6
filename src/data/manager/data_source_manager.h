#pragma once

#include "data/manager/subscription_manager.h"
#include "data/manager/tag_cache.h"
#include "data/sources/driver_registry.h"

#include <QHash>

#include <functional>
#include <memory>

namespace velmora {
class Clock;
}

namespace velmora::data {

// Runs the data sources of one page: a driver per enabled source, the tag
// cache and its change announcements, per-source status and the circuit
// breaker on degraded data. Sources start side by side; their events come
// in list order.
class DataSourceManager
{
public:
    static constexpr int MAX_CONSECUTIVE_ERRORS = 3;
    using Done = std::function<void()>;

    DataSourceManager(DataEventBus &bus, Clock &clock);
    ~DataSourceManager();
    DataSourceManager(const DataSourceManager &) = delete;
    DataSourceManager &operator=(const DataSourceManager &) = delete;

    bool initialized() const { return m_initialized; }
    QString getProjectId() const { return m_projectId; }
    QString pageId() const { return m_pageId; }

    void registerDriverFactory(const QString &type, DriverRegistry::Factory factory);
    bool hasDriverFactory(const QString &type) const { return m_registry.hasFactory(type); }

    // `ready` runs once every source has settled.
    void init(const PageDataSourceGroup &group, Done ready = {});
    // With a page id other than the running page's, nothing happens.
    void destroy(const QString &pageId = {});

    void fetchAll(Done done = {});
    void fetchById(const QString &sourceId, Done done = {});
    QJsonObject getStatus() const;

    const QList<GraphicBindingRecord> &getBindings() const { return m_subscriptions.getBindings(); }
    QList<GraphicBindingRecord> getBindingsByTagId(const QString &tagId) const;
    const VariableRecord *getVariableMeta(const QString &tagId) const;
    SubscriptionManager::Remover onTagValueChanged(SubscriptionManager::Handler handler);

    // A source added while running, under a new id (given to `done`).
    void registerSource(const QJsonObject &config, std::function<void(const QString &id)> done = {});
    void unregisterSource(const QString &sourceId);

    void start(Done done = {});
    void stop();
    void pause(const QString &sourceId);
    void resume(const QString &sourceId, Done done = {});
    void subscribeToSource(const QString &sourceId, const QStringList &tagIds);

    const TagValue *getCachedValue(const QString &tagId) const { return m_cache.getCachedValue(tagId); }
    QHash<QString, TagValue> getAllCachedValues() const { return m_cache.getAllCachedValues(); }
    QJsonObject getSourceRawData(const QString &sourceId) const { return m_cache.getSourceRawData(sourceId); }
    std::optional<SourceInfo> getSource(const QString &sourceId);
    QList<SourceInfo> getAllSources() const { return m_registry.getAllSources(); }
    IDataSourceDriver *getDriver(const QString &sourceId) const { return m_registry.getDriver(sourceId); }
    // The first source (in creation order) whose raw data holds the tag.
    QString sourceOfTag(const QString &tagId) const;

    void writeTag(const QString &sourceId, const QString &tagId, const QJsonValue &value,
                  IDataSourceDriver::Settled done);

    // What a driver delivered for a source: the manager's data callback.
    void receive(const QString &sourceId, const TagValues &values);

private:
    struct Outcome
    {
        QString status;
        QString error;
    };

    QJsonObject connectConfigOf(const QString &sourceId, bool withProject) const;
    void attach(const QString &sourceId, IDataSourceDriver *driver);
    void settleStart(const QString &sourceId, IDataSourceDriver *driver, const Status &status);
    void reconnect(const QString &sourceId, const QString &defaultError, bool markFetch, Done done);

    DataEventBus &m_bus;
    Clock &m_clock;
    DriverRegistry m_registry;
    TagCache m_cache;
    SubscriptionManager m_subscriptions;
    QString m_pageId;
    QString m_projectId;
    bool m_initialized = false;
    QHash<QString, int> m_degradedCounts;
    QHash<QString, IDataSourceDriver::CallbackId> m_callbacks;
    QHash<QString, QJsonObject> m_configs; // the driver configuration of every source
    quint64 m_generation = 0;              // settlements of an earlier page are dropped
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora::data
