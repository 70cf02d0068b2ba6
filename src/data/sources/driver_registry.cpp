/*
 * Owns the drivers of a page and keeps, beside each, its descriptive info and its panel status.
 * createDriver() looks up a factory by type, builds the driver and files all three under one
 * source id; the getters then hand out plain pointers into that entry. The entries live in a hash
 * while a separate list keeps creation order, and both must always hold the same ids.
 */
#include "data/sources/driver_registry.h"

#include "core/base/ids.h"

#include <QJsonArray>

namespace velmora::data {

// The error key is absent, not empty, when there is no error.
QJsonObject SourceStatusEntry::toJSON() const
{
    QJsonObject json{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("lastFetchTime"), double(lastFetchTime)}};
    if (!errorMessage.isEmpty())
        json.insert(QStringLiteral("errorMessage"), errorMessage);
    return json;
}

void DriverRegistry::registerDriverFactory(const QString &type, Factory factory)
{
    m_factories.insert(type, std::move(factory));
}

// A type without a factory and a factory that returns null fail with the same message. Nothing is
// stored before a driver exists, so a failure leaves a source already filed under the id in place.
Result<DriverRegistry::Created> DriverRegistry::createDriver(const QString &type, const QJsonObject &config,
                                                             const QString &name, const QString &id)
{
    const Factory factory = m_factories.value(type);
    if (!factory)
        return Result<Created>::failure(QStringLiteral("No driver registered for data source type: ") + type);
    std::unique_ptr<IDataSourceDriver> driver = factory(config);
    if (!driver)
        return Result<Created>::failure(QStringLiteral("No driver registered for data source type: ") + type);
    const QString sourceId = id.isEmpty() ? ids::uuidV4() : id;
    auto source = std::make_shared<Source>();
    source->driver = std::move(driver);
    source->info = SourceInfo{sourceId, type, config, QStringLiteral("connecting"), {}};
    source->status = SourceStatusEntry{sourceId, name, type, QStringLiteral("loading"), 0, {}};
    // A second source under the same id replaces the first.
    if (!m_sources.contains(sourceId))
        m_order.append(sourceId);
    // Replacing keeps the old position in m_order but drops the registry's hold on the old driver,
    // so pointers obtained for that id earlier must not be used afterwards.
    m_sources.insert(sourceId, source);
    return Created{sourceId, source->driver.get()};
}

IDataSourceDriver *DriverRegistry::getDriver(const QString &id) const
{
    const auto source = m_sources.value(id);
    return source ? source->driver.get() : nullptr;
}

// The pointer stays valid while the source is registered, even if the hash grows, because the
// entry itself lives on the heap.
SourceInfo *DriverRegistry::getSource(const QString &id)
{
    const auto source = m_sources.value(id);
    return source ? &source->info : nullptr;
}

QList<SourceInfo> DriverRegistry::getAllSources() const
{
    QList<SourceInfo> infos;
    // Dereferenced without a check: this relies on every id in m_order having an entry in
    // m_sources.
    for (const QString &id : m_order)
        infos.append(m_sources.value(id)->info);
    return infos;
}

SourceStatusEntry *DriverRegistry::getStatusEntry(const QString &id)
{
    const auto source = m_sources.value(id);
    return source ? &source->status : nullptr;
}

void DriverRegistry::updateStatusEntry(const QString &id, const std::function<void(SourceStatusEntry &)> &change)
{
    if (SourceStatusEntry *entry = getStatusEntry(id))
        change(*entry);
}

// Ownership of the driver passes to the caller, who can still disconnect it; the info and status
// entries are dropped here. An unknown id gives null.
std::unique_ptr<IDataSourceDriver> DriverRegistry::removeSource(const QString &id)
{
    const auto source = m_sources.take(id);
    if (!source)
        return nullptr;
    m_order.removeAll(id);
    return std::move(source->driver);
}

QJsonObject DriverRegistry::buildStatus(const QString &pageId, int bindingCount) const
{
    QJsonArray sources;
    for (const QString &id : m_order)
        sources.append(m_sources.value(id)->status.toJSON());
    return {{QStringLiteral("pageId"), pageId},
            {QStringLiteral("dataSourceCount"), int(m_order.size())},
            {QStringLiteral("bindingCount"), bindingCount},
            {QStringLiteral("sources"), sources}};
}

// Factories stay registered, so new sources can be created straight away.
void DriverRegistry::clear()
{
    m_sources.clear();
    m_order.clear();
}

} // namespace velmora::data
