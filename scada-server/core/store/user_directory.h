#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/access_verifier.h"
#include "scada-server/core/store/database.h"

#include <QHash>
#include <QJsonObject>

#include <optional>

namespace velmora::server {

struct UserRecord
{
    qint64 id = 0;
    QString username;
    QString passwordHash;
    qint64 roleId = 0;
    bool enabled = true;
};

// Reads users and roles and shapes them as the client expects them.
class UserDirectory
{
public:
    explicit UserDirectory(Database &db) : m_db(db) {}

    std::optional<UserRecord> findByName(const QString &username);
    std::optional<UserRecord> findById(qint64 id);
    // The user with the permissions of the role as stored now. Cached until
    // any user or role changes (the access_version counter moves).
    std::optional<AccessIdentity> identity(qint64 userId);
    // {id, username, email, displayName, role, roleId, roleEntity, positionId, enabled, ...}
    Outcome<QJsonObject> profile(qint64 userId);
    Outcome<QJsonObject> role(qint64 roleId);
    std::optional<qint64> roleIdByCode(const QString &code);

    static QJsonObject roleFromQuery(const class QSqlQuery &query);

private:
    std::optional<AccessIdentity> loadIdentity(qint64 userId);

    Database &m_db;
    qint64 m_cachedVersion = -1;
    QHash<qint64, std::optional<AccessIdentity>> m_identities;
};

} // namespace velmora::server
