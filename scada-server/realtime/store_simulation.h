#pragma once

#include "scada-server/realtime/tag_simulator.h"

namespace velmora::server {
struct DeviceStore;
}

namespace velmora::server::realtime {

// Simulates the devices of the store: every enabled device of an enabled project with its tags,
// plus fixed devices that live nowhere else (benchmarks). A device or project that is disabled or
// deleted stops producing values at the next reload; reload whenever the store says devices changed.
class StoreSimulation
{
public:
    StoreSimulation(DeviceStore &store, TagSimulator &simulator) : m_store(store), m_simulator(simulator) {}

    void setFixedDevices(QList<SimDevice> devices) { m_fixed = std::move(devices); }
    // The problems met (tags or devices left out); a store failure changes nothing.
    Result<QStringList> reload();
    // Reloads now and after every change the store announces; problems go to the log.
    void start();

    // A device record of the store with its tag records, as the simulator runs it. A tag's
    // `simulation` settings (generator, min, max, periodMs, ...) are used when given; without
    // them a bool tag toggles and a number follows a sine. A tag that can't run is left out,
    // its reason appended to `problems`.
    static SimDevice fromRecord(const QJsonObject &device, const QJsonArray &tags, QStringList &problems);

private:
    DeviceStore &m_store;
    TagSimulator &m_simulator;
    QList<SimDevice> m_fixed;
};

} // namespace velmora::server::realtime
