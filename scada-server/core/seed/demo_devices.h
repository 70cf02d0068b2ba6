#pragma once

#include "core/base/result.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::server {

struct DeviceStore;

// The demo plant's devices: pumps, a tank, a valve and a mixer in three groups, the pump made from
// the template "Centrifugal pump". Their tag ids are the ones the demo pages bind to
// ("pump1.pressure", "tank1.level", ...), and each tag says how it is simulated.
class DemoDevices
{
public:
    static QJsonObject pumpTemplate();
    // {deviceCode, deviceName, groupName, driver, connection, templated, tags: [tag records with ids]};
    // the tags of a templated device are those its template gives it.
    static QJsonArray records();
    // Loads the template, groups and devices into `projectId`, all or nothing.
    static Status seed(DeviceStore &store, const QString &projectId);

private:
    static Status seedAll(DeviceStore &store, const QString &projectId);
};

} // namespace velmora::server
