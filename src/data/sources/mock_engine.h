#pragma once

#include "core/base/clock.h"
#include "data/sources/data_event_bus.h"
#include "data/sources/data_source_driver.h"
#include "data/sources/value_generators.h"

namespace velmora::data {

// Simulated tag values straight onto the data event bus: one generated tag
// ("deviceTag" mode) or a fixed payload under "ws-data" ("websocket" mode).
class MockEngine
{
public:
    MockEngine(DataEventBus &bus, Clock &clock);
    ~MockEngine();

    // {mode, deviceTagMock: {tagId, generatorType, generatorParams, updateInterval, minValue},
    //  wsMock: {sendInterval, payloadTemplate}}
    void configure(const QJsonObject &config);
    void start();
    void stop();
    void destroy() { stop(); }
    bool running() const { return m_running; }
    QJsonObject getLastValues() const { return m_lastValues; }

private:
    void tickDevice();
    void tickWebSocket();

    DataEventBus &m_bus;
    Clock &m_clock;
    QJsonObject m_config;
    std::unique_ptr<ValueGenerator> m_generator;
    SingleTimer m_timer;
    QJsonObject m_lastValues;
    bool m_running = false;
};

} // namespace velmora::data
