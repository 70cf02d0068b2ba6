#pragma once

#include "core/base/result.h"
#include "data/sources/data_source_driver.h"

#include <QHash>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace velmora::data {

// What the runtime data panel shows of one source.
struct SourceStatusEntry
{
    QString id;
    QString name;
    QString type;
    QString status = QStringLiteral("loading"); // "active", "error", "idle", "paused"
    qint64 lastFetchTime = 0;
    QString errorMessage;

    QJsonObject toJSON() const;
};

struct SourceInfo
{
    QString id;
    QString type;
    QJsonObject config;
    QString status = QStringLiteral("connecting");
    QString lastError;
};

// The drivers of the running page by source id, and the factories by type.
class DriverRegistry
{
public:
    using Factory = std::function<std::unique_ptr<IDataSourceDriver>(const QJsonObject &config)>;

    struct Created
    {
        QString id;
        IDataSourceDriver *driver = nullptr;
    };

    void registerDriverFactory(const QString &type, Factory factory);
    bool hasFactory(const QString &type) const { return m_factories.contains(type); }
    Factory getFactory(const QString &type) const { return m_factories.value(type); }

    // Fails with "No driver registered for data source type: <type>"; an empty id gets a new UUID.
    Result<Created> createDriver(const QString &type, const QJsonObject &config, const QString &name,
                                 const QString &id = {});

    IDataSourceDriver *getDriver(const QString &id) const;
    SourceInfo *getSource(const QString &id);
    QList<SourceInfo> getAllSources() const;
    QStringList sourceIds() const { return m_order; }
    SourceStatusEntry *getStatusEntry(const QString &id);
    void updateStatusEntry(const QString &id, const std::function<void(SourceStatusEntry &)> &change);
    std::unique_ptr<IDataSourceDriver> removeSource(const QString &id);
    QJsonObject buildStatus(const QString &pageId, int bindingCount) const;
    void clear();

private:
    struct Source
    {
        std::unique_ptr<IDataSourceDriver> driver;
        SourceInfo info;
        SourceStatusEntry status;
    };

    QHash<QString, Factory> m_factories;
    QHash<QString, std::shared_ptr<Source>> m_sources;
    QStringList m_order; // creation order
};

} // namespace velmora::data
