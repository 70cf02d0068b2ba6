#pragma once

#include "data/sources/driver_registry.h"
#include "data/sources/expression_data_source_driver.h"

namespace velmora::realtime {
class WsStore;
}

namespace velmora::data {

class DataHttpClient;

struct DriverServices
{
    Clock &clock;
    DataHttpClient &http;
    ExpressionDataSourceDriver::Evaluator evaluate;
    ExpressionDataSourceDriver::TagReader readTag;
};

// "polling", "api", "static", "expression", and "sql"/"database" through the
// server's query route.
QList<QPair<QString, DriverRegistry::Factory>> builtInDriverFactories(const DriverServices &services);

// "tag" and "websocket": the window's real-time connection.
QList<QPair<QString, DriverRegistry::Factory>> realtimeDriverFactories(realtime::WsStore &store);

} // namespace velmora::data
