#pragma once

#include "data/manager/data_source_manager.h"
#include "data/pipeline/data_driver_engine.h"
#include "data/pipeline/data_pipeline.h"
#include "data/pipeline/data_pipeline_bridge.h"
#include "data/sources/data_event_bus.h"

#include <memory>

namespace velmora::realtime {
class WsStore;
}

namespace velmora::data {

class DataHttpClient;

// A window's live-data layer: the data event bus, the data source manager,
// the pipeline and driver engine, and the bridge of the running page.
class ScadaDataManager
{
public:
    struct Services
    {
        Clock &clock;
        DataScriptRunner *scripts = nullptr;
        DataHttpClient *http = nullptr;
        DriverScriptAPI::PropertySink applyProperty;
    };

    explicit ScadaDataManager(Services services);
    ~ScadaDataManager();
    ScadaDataManager(const ScadaDataManager &) = delete;
    ScadaDataManager &operator=(const ScadaDataManager &) = delete;

    DataEventBus &eventBus() { return m_bus; }
    DataSourceManager &dataSourceManager() { return m_manager; }
    DataPipeline &dataPipeline() { return m_pipeline; }
    DataDriverEngine &dataDriverEngine() { return m_engine; }

    void init(const QList<QPair<QString, DriverRegistry::Factory>> &driverFactories);
    // The real-time store announces its values on the bus itself while no
    // page runs a tag source.
    void followRealtimeStore(realtime::WsStore &store);
    // What the bindings of the running page receive, filter outputs included.
    void setOutputHandler(std::function<void(const BridgeOutput &)> handler) { m_onOutput = std::move(handler); }

    // Told the running page's group when a page starts, nullptr when it stops:
    // the window's tag bindings follow it.
    void setPageListener(std::function<void(const PageDataSourceGroup *group)> listener)
    {
        m_onPage = std::move(listener);
    }

    void initPage(const PageDataSourceGroup &group, DataSourceManager::Done ready = {});
    void destroyPage();

    QJsonObject getStatus() const { return m_manager.getStatus(); }
    void fetchAll(DataSourceManager::Done done = {}) { m_manager.fetchAll(std::move(done)); }
    const TagValue *getTagValue(const QString &tagId) const { return m_manager.getCachedValue(tagId); }

private:
    bool runsTagSource() const;

    Services m_services;
    DataEventBus m_bus;
    DataSourceManager m_manager;
    DataPipeline m_pipeline;
    DataDriverEngine m_engine;
    std::unique_ptr<DataPipelineBridge> m_bridge;
    std::function<void(const BridgeOutput &)> m_onOutput;
    std::function<void(const PageDataSourceGroup *)> m_onPage;
    std::unique_ptr<QObject> m_storeLink;
};

} // namespace velmora::data
