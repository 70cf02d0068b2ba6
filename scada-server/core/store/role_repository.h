#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace velmora::server {

// The editable fields of a role, already checked by the caller.
struct RoleFields
{
    QString name;
    QString description;
    QStringList permissions;
    QStringList menuIds;
};

// The roles table: roles and their project and device grants. Single roles
// are read through UserDirectory, which shapes them for the client.
class RoleRepository
{
public:
    RoleRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

    Outcome<QJsonArray> list();
    Outcome<qint64> create(const QString &code, const RoleFields &fields);
    Outcome<void> update(qint64 id, const RoleFields &fields);
    // True when users still hold the role, or when that cannot be read.
    bool isAssigned(qint64 id);
    Outcome<void> remove(qint64 id);

    // Grant lists; `roleId` is the path parameter as sent. Empty when the role is unknown.
    std::optional<QJsonArray> projectGrants(const QString &roleId);
    bool setProjectGrants(const QString &roleId, const QJsonArray &grants);
    // {projectId: [grants]}
    std::optional<QJsonObject> deviceGrants(const QString &roleId);
    bool setDeviceGrants(const QString &roleId, const QString &projectId, const QJsonArray &grants);

private:
    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
