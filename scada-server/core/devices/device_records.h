#pragma once

#include "scada-server/core/api/api_reply.h"

#include <QJsonArray>
#include <QJsonValue>

namespace velmora::server {

// A record id sent as a number or as digits; empty when it is neither.
QString recordId(const QJsonValue &value);

// 409 "CONFIRMATION_REQUIRED": the request would take `items` ({id, deviceCode, deviceName}
// or alike) with it; repeating it with confirm=true goes ahead. Each item is also a
// detail line {field, message}.
ApiError confirmationRequired(const QString &message, const QJsonArray &items);

} // namespace velmora::server
