#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::server {

struct DeviceQuery
{
    int page = 1;
    int pageSize = 20;
    QString search;  // code, name or alias
    QString status;  // "online" or "offline"; empty for all
    QString groupId; // the group and its subgroups; empty for all
    QString sortBy;  // deviceCode, deviceName, createdAt, updatedAt
    bool descending = false;
};

// The devices of a project. A device record is
// {id, projectId, deviceCode, deviceName, nameAlias, description, type, templateId, templateVersion,
//  templateAppliedAt, driver, groupId, scanRate, offlinePeriod, connection, enabled, status,
//  lastOnlineAt, lastDataAt, createdAt, updatedAt, updatedBy, tagCount}; its connection secrets
// are always answered masked. A device collects data ("online") only while it and its project
// are enabled.
class DeviceRepository
{
public:
    static constexpr int DEFAULT_SCAN_RATE_MS = 1000;
    static constexpr int DEFAULT_OFFLINE_PERIOD_MS = 30000;

    DeviceRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

    Outcome<QPair<QJsonArray, qint64>> list(const QString &projectId, const DeviceQuery &query);
    Outcome<QJsonObject> get(const QString &projectId, const QString &deviceId);
    // Every device that collects data now (enabled, in an enabled project), all projects.
    Outcome<QJsonArray> running();
    // The stored connection, secrets in the clear: for the server's own use only.
    Outcome<QJsonObject> storedConnection(const QString &projectId, const QString &deviceId);
    Outcome<QJsonObject> create(const QString &projectId, const QJsonObject &body, const QString &by);
    // Members present replace the stored ones; the device code never changes.
    Outcome<QJsonObject> update(const QString &projectId, const QString &deviceId, const QJsonObject &body,
                                const QString &by);
    Outcome<void> remove(const QString &projectId, const QString &deviceId);
    // `groupId` empty: the top level.
    Outcome<QJsonObject> move(const QString &projectId, const QString &deviceId, const QString &groupId,
                              const QString &by);
    Outcome<void> setTemplate(const QString &deviceId, qint64 templateId, int version, const QString &type);
    // {total, online, offline, connecting, degraded, error, totalTags}; all projects when `projectId` is empty.
    Outcome<QJsonObject> stats(const QString &projectId);

private:
    Outcome<QJsonObject> checked(const QString &projectId, const QJsonObject &merged, bool creating);

    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
