#pragma once

#include "api/rest/api_operations.h"

#include <QJsonObject>

#include <functional>

namespace velmora {

// Reads whose callers want an answer, not an error: each turns any failure
// into a neutral value. They are silent, so no message box appears either.

// True when the project can be read.
void checkProjectExists(const ApiOperations &ops, const QString &projectId, QObject *context,
                        std::function<void(bool)> done);

// Latest value per tag id; an empty map on any failure.
void batchGetLatest(const ApiOperations &ops, const QString &projectId, const QStringList &tagIds, QObject *context,
                    std::function<void(QJsonObject)> done);

// Whether the server could deliver a test notification: the body itself,
// its `data` or its `success`; false on any failure.
void testNotificationChannel(const ApiOperations &ops, const QString &type, const QString &target, QObject *context,
                             std::function<void(bool)> done);

// The project's cover image address, readable without a token.
QString projectImageUrl(const QString &projectId, const QString &backendBase);

} // namespace velmora
