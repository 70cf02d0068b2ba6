/*
 * Owns a window's live-data parts and runs one page at a time. initPage creates the bridge, tells
 * the page listener and then starts the sources; destroyPage takes this down and also runs before
 * each new page and in the destructor. An existing m_bridge marks a running page, which is also
 * what lets values of the real-time store onto the bus.
 */
#include "data/pipeline/scada_data_manager.h"

#include "data/realtime/ws_store.h"

#include <QObject>

namespace velmora::data {

ScadaDataManager::ScadaDataManager(Services services) :
    m_services(std::move(services)),
    m_bus(m_services.clock),
    m_manager(m_bus, m_services.clock),
    m_pipeline(m_services.clock, m_services.scripts),
    m_engine(m_services.clock, m_services.scripts)
{
}

ScadaDataManager::~ScadaDataManager()
{
    // Deleting the context object disconnects the lambda that captures this, so no store value
    // arrives during teardown.
    m_storeLink.reset();
    destroyPage();
}

void ScadaDataManager::init(const QList<QPair<QString, DriverRegistry::Factory>> &driverFactories)
{
    for (const auto &[type, factory] : driverFactories)
        m_manager.registerDriverFactory(type, factory);
}

bool ScadaDataManager::runsTagSource() const
{
    for (const SourceInfo &source : m_manager.getAllSources()) {
        if (source.type == QLatin1String("tag") || source.type == QLatin1String("websocket"))
            return true;
    }
    return false;
}

void ScadaDataManager::followRealtimeStore(realtime::WsStore &store)
{
    // A second call replaces the object and with it the earlier connection, so one store is
    // followed at a time.
    m_storeLink = std::make_unique<QObject>();
    QObject::connect(&store, &realtime::WsStore::tagValueChanged, m_storeLink.get(), [this](const TagValue &value) {
        // Every window follows the store; only one running a page without a tag source of its own listens.
        if (!m_bridge || runsTagSource())
            return;
        m_bus.emitTagChange(
            TagChange{value.tagId, value.value, QJsonValue::Undefined, value.quality, {}, value.timestamp});
    });
}

void ScadaDataManager::initPage(const PageDataSourceGroup &group, DataSourceManager::Done ready)
{
    destroyPage();
    // The bridge listens before the sources start: their first values reach it.
    m_bridge = std::make_unique<DataPipelineBridge>(
        DataPipelineBridge::Options{m_manager, m_pipeline, m_engine,
                                    DriverScriptAPI::Services{m_services.applyProperty, &m_manager, m_services.http,
                                                              &m_services.clock},
                                    [this](const BridgeOutput &output) {
                                        // Looked up for each output, so a handler set after the
                                        // page started still takes effect.
                                        if (m_onOutput)
                                            m_onOutput(output);
                                    }});
    m_bridge->start();
    if (m_onPage)
        m_onPage(&group);
    m_manager.init(group, std::move(ready));
}

void ScadaDataManager::destroyPage()
{
    if (m_bridge) {
        m_bridge->stop();
        m_bridge.reset();
        // Sent only when a bridge existed, so a repeated destroyPage does not notify the listener
        // again.
        if (m_onPage)
            m_onPage(nullptr);
    }
    if (!m_manager.pageId().isEmpty() || m_manager.initialized())
        m_manager.destroy();
    // Runs on every call, including the one at the start of initPage when no page was open.
    if (m_services.scripts)
        m_services.scripts->pageStopped();
}

} // namespace velmora::data
