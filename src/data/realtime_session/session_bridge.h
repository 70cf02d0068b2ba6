#pragma once

#include "data/realtime/device_tag_catalog.h"
#include "data/realtime/ws_store.h"

namespace velmora {
class ApiClient;
}

namespace velmora::realtime {

// The device reads over the window's REST client.
class ApiDeviceTagSource final : public DeviceTagSource
{
public:
    ApiDeviceTagSource(ApiClient &api, QObject *context);

    void listDevices(const QString &projectId, int page, int pageSize, ListCallback callback) override;
    void getDevice(const QString &projectId, const QString &deviceId, DeviceCallback callback) override;

private:
    ApiClient &m_api;
    QObject *m_context;
};

// Fills the session parts of the store's dependencies: the access token read at
// every connection attempt and the shared token refresh.
void attachSession(WsStore::Dependencies &deps, ApiClient &api, QObject *context);

} // namespace velmora::realtime
