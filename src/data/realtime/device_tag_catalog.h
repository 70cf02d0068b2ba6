#pragma once

#include "core/base/result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace velmora::realtime {

// The two device reads of the REST interface the variable selector needs;
// the client's device service implements it.
class DeviceTagSource
{
public:
    using ListCallback = std::function<void(const Result<QJsonArray> &devices)>;
    using DeviceCallback = std::function<void(const Result<QJsonObject> &device)>;
    virtual ~DeviceTagSource() = default;
    // GET /projects/{projectId}/devices?page=&pageSize=  -> the page's items
    virtual void listDevices(const QString &projectId, int page, int pageSize, ListCallback callback) = 0;
    // GET /projects/{projectId}/devices/{deviceId}       -> the device with its `tags`
    virtual void getDevice(const QString &projectId, const QString &deviceId, DeviceCallback callback) = 0;
};

struct DeviceTagRef
{
    QString deviceId;
    QString deviceCode;
    QString deviceName;
    QString tagId;
    QString tagName;
    QString dataType = QStringLiteral("float");
    QString unit;
    QJsonValue decimalPlaces;
};

struct DeviceTagGroup
{
    QString deviceId;
    QString deviceCode;
    QString deviceName;
    QList<DeviceTagRef> tags;
    QString error; // the device's details could not be read; its tags are missing
};

// Lists a project's tags device by device: the first 100 devices, then every
// device's details in parallel; groups keep the device list's order.
void listDeviceTags(DeviceTagSource &source, const QString &projectId,
                    std::function<void(const Result<QList<DeviceTagGroup>> &)> done);

} // namespace velmora::realtime
