/*
 * Feeds the simulator from the device store. start reloads once and again on each store event;
 * reload reads the running devices with their tags, converts them with fromRecord, adds the fixed
 * devices and swaps the whole set into the simulator. Unusable tags and refused devices become
 * problem texts, while a failed store read ends the reload before the simulator is touched.
 */
#include "scada-server/realtime/store_simulation.h"

#include "scada-server/core/devices/device_store.h"

#include <QDebug>

namespace velmora::server::realtime {

namespace {
// Floor for a device's scanRate only: 20 becomes 100, while an intervalMs given under simulation
// bypasses it and has to meet just the simulator's own minimum.
constexpr qint64 MIN_SIM_INTERVAL_MS = 100;

QString idOf(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(qint64(value.toDouble())) : value.toString();
}
} // namespace

SimDevice StoreSimulation::fromRecord(const QJsonObject &device, const QJsonArray &tags, QStringList &problems)
{
    SimDevice sim;
    sim.id = idOf(device.value(QLatin1String("id")));
    sim.projectId = device.value(QLatin1String("projectId")).toString();
    sim.code = device.value(QLatin1String("deviceCode")).toString();
    sim.name = device.value(QLatin1String("deviceName")).toString();
    const qint64 scanRate = std::max<qint64>(MIN_SIM_INTERVAL_MS, device.value(QLatin1String("scanRate")).toInt(1000));
    for (const QJsonValue &t : tags) {
        const QJsonObject record = t.toObject();
        QJsonObject simulated = record.value(QLatin1String("simulation")).toObject();
        const bool isBool = record.value(QLatin1String("dataType")).toString() == QLatin1String("bool");
        if (!simulated.contains(QLatin1String("generator")))
            simulated.insert(QStringLiteral("generator"), isBool ? QStringLiteral("boolean") : QStringLiteral("sine"));
        if (!simulated.contains(QLatin1String("intervalMs")))
            simulated.insert(QStringLiteral("intervalMs"), double(scanRate));
        // Written last so that the record wins over same-named keys under simulation. A key absent
        // from the record yields Undefined, which insert treats as removal, so SimTag::fromJSON
        // falls back to its default, such as 2 for decimalPlaces.
        for (const char *key : {"id", "name", "dataType", "unit", "decimalPlaces", "writable"})
            simulated.insert(QLatin1String(key), record.value(QLatin1String(key)));
        Result<SimTag> tag = SimTag::fromJSON(simulated);
        if (tag)
            sim.tags.append(tag.takeValue());
        else
            problems.append(QStringLiteral("device %1: %2").arg(sim.code, tag.error()));
    }
    return sim;
}

void StoreSimulation::start()
{
    const auto reloadAndLog = [this] {
        Result<QStringList> problems = reload();
        if (!problems)
            qWarning().noquote() << "[simulation] devices not reloaded:" << problems.error();
        else
            for (const QString &problem : problems.value())
                qWarning().noquote() << "[simulation]" << problem;
    };
    reloadAndLog();
    // The callback captures this, so this object has to live as long as the store can announce
    // changes.
    m_store.events.subscribe(reloadAndLog);
}

Result<QStringList> StoreSimulation::reload()
{
    Outcome<QJsonArray> running = m_store.devices.running();
    if (!running)
        return Result<QStringList>::failure(running.error().message);
    QStringList problems;
    QList<SimDevice> devices;
    for (const QJsonValue &d : running.value()) {
        const QJsonObject device = d.toObject();
        Outcome<QJsonArray> tags = m_store.tags.list(idOf(device.value(QStringLiteral("id"))));
        if (!tags)
            return Result<QStringList>::failure(tags.error().message);
        devices.append(fromRecord(device, tags.value(), problems));
    }
    // Fixed devices come last because replaceDevices keeps the first holder of an id: on a clash
    // the store's device stays and the fixed one is reported.
    devices.append(m_fixed);
    problems.append(m_simulator.replaceDevices(devices));
    return problems;
}

} // namespace velmora::server::realtime
