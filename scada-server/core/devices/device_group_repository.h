#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora::server {

// The device groups of a project: a tree without cycles. Group records are
// {id, projectId, name, description, parentId (null at the top), deviceCount, createdAt, updatedAt}.
class DeviceGroupRepository
{
public:
    DeviceGroupRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

    Outcome<QJsonArray> list(const QString &projectId);
    // The same records nested: each with `children`.
    Outcome<QJsonArray> tree(const QString &projectId);
    Outcome<QJsonObject> get(const QString &projectId, const QString &groupId);
    // From the top group down to this one.
    Outcome<QJsonArray> path(const QString &projectId, const QString &groupId);
    // {name, description?, parentId?}
    Outcome<QJsonObject> create(const QString &projectId, const QJsonObject &body);
    // Members present replace the stored ones; a parent inside the group's own subtree is refused.
    Outcome<QJsonObject> update(const QString &projectId, const QString &groupId, const QJsonObject &body);
    // Subgroups and their devices go with the group. When any device would go, nothing is
    // removed without `confirmed`: the refusal (409 "CONFIRMATION_REQUIRED") names them.
    // Answers {groupId, removedGroups, removedDevices: [{id, deviceCode, deviceName}]}.
    Outcome<QJsonObject> remove(const QString &projectId, const QString &groupId, bool confirmed);

    // The group and every group below it.
    Outcome<QList<qint64>> subtree(const QString &projectId, const QString &groupId);

private:
    Outcome<QVariant> parentFrom(const QString &projectId, const QJsonValue &value);

    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
