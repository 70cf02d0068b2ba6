#pragma once

#include "data/realtime/device_tag_catalog.h"
#include "data/realtime/ws_store.h"

#include <QPointer>
#include <QString>

namespace velmora::realtime {

// What a subtree of live-value graphics reads tags through
// ("scada:tag-binding-runtime"). The inert runtime has neither source nor store.
struct TagBindingRuntime
{
    static constexpr QLatin1StringView TAG_BINDING_RUNTIME_KEY{"scada:tag-binding-runtime"};

    DeviceTagSource *deviceSource = nullptr; // listDeviceTags
    QPointer<WsStore> wsStore;
    std::function<QString()> projectId = [] { return QString(); };

    bool isInert() const { return !deviceSource && !wsStore; }
    static TagBindingRuntime inert() { return {}; }
};

// `useProjectId`: the project store's current project, else the route
// parameter, else the route query, else the segment after "/editor/" in the path.
QString resolveProjectId(const QString &currentProject, const QString &routeParam, const QString &routeQuery,
                         const QString &path);

} // namespace velmora::realtime
