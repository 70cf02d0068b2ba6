#pragma once

#include "core/base/result.h"
#include "scada-server/core/api/api_router.h"
#include "scada-server/core/archive/zip_archive.h"
#include "scada-server/core/auth/login_throttle.h"
#include "scada-server/core/http/http_server.h"

#include <QStringList>

namespace velmora::server {

// Limits of the live channel; the real-time module reads them at start.
struct LiveLimits
{
    qint64 connectTimeoutMs = 10 * 1000;
    qint64 maxBufferedBytes = 4 * 1024 * 1024;
    int maxTagsPerClient = 20000;
    int maxDevicesPerClient = 1000;
};

// Every limit that guards the server against hostile or clumsy clients, each
// settable by name ("http.max-connections=2048") from the command line.
struct ServerLimits
{
    HttpLimits http;
    BodyLimits bodies;
    LoginLimits login;
    LiveLimits live;
    ZipLimits archive; // uploaded page and project archives

    // Sets one limit from "name=value"; the value must be a positive integer.
    Status set(const QString &assignment);
    // Every name with its current value, one "name=value" per entry.
    QStringList describe() const;
};

} // namespace velmora::server
