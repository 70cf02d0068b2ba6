/*
 * Maps source type names to factories that create a new driver on each call. Some names are
 * aliases that share a factory. The factories ignore the configuration they are given, and the
 * drivers rely on services or a store held by reference, which must outlive both the factories and
 * the drivers.
 */
#include "data/sources/built_in_drivers.h"

#include "data/sources/http_polling_driver.h"
#include "data/sources/sql_query_driver.h"
#include "data/sources/static_data_source_driver.h"
#include "data/sources/websocket_source_driver.h"

namespace velmora::data {

QList<QPair<QString, DriverRegistry::Factory>> builtInDriverFactories(const DriverServices &services)
{
    // Captures the clock and the HTTP client themselves, not `services`, which may be gone by the
    // time the factory runs.
    const DriverRegistry::Factory polling = [&clock = services.clock, &http = services.http](const QJsonObject &) {
        return std::make_unique<HttpPollingDriver>(clock, http);
    };
    const DriverRegistry::Factory sql = [&clock = services.clock, &http = services.http](const QJsonObject &) {
        return std::make_unique<SqlQueryDriver>(clock, http);
    };
    return {
        {QStringLiteral("polling"), polling},
        {QStringLiteral("api"), polling},
        {QStringLiteral("static"),
         [&clock = services.clock](const QJsonObject &) { return std::make_unique<StaticDataSourceDriver>(clock); }},
        {QStringLiteral("expression"),
         [services](const QJsonObject &) {
             // This factory captures a copy of the whole struct: the evaluator and tag reader are
             // copied with it, while its reference members still point to the same clock and
             // client.
             return std::make_unique<ExpressionDataSourceDriver>(services.clock, services.evaluate, services.readTag);
         }},
        {QStringLiteral("sql"), sql},
        {QStringLiteral("database"), sql},
    };
}

QList<QPair<QString, DriverRegistry::Factory>> realtimeDriverFactories(realtime::WsStore &store)
{
    const DriverRegistry::Factory factory = [&store](const QJsonObject &) {
        return std::make_unique<WebSocketSourceDriver>(store);
    };
    // Both names give each source its own driver object on top of the one shared store.
    return {{QStringLiteral("tag"), factory}, {QStringLiteral("websocket"), factory}};
}

} // namespace velmora::data
