#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/access_verifier.h"
#include "scada-server/core/store/database.h"

#include <QJsonArray>

namespace velmora::server {

// Rules that keep administrators from locking themselves out or granting more
// than they hold, and the log of permission changes.
class AccessRules
{
public:
    explicit AccessRules(Database &db) : m_db(db) {}

    // Every code in `permissions` must be held by `actor` ("*:*" only by "*:*").
    static Outcome<void> canGrant(const AccessIdentity &actor, const QStringList &permissions);
    // The role's permissions must be grantable by `actor`.
    Outcome<void> canAssignRole(const AccessIdentity &actor, qint64 roleId);
    // Changing another account (password, state, role, position) needs every right
    // that account holds, or an editor could take over a stronger account.
    Outcome<void> canManageUser(const AccessIdentity &actor, qint64 userId);
    // True when `userId` is the last enabled user whose role holds "*:*".
    bool isLastAdministrator(qint64 userId);
    void audit(const AccessIdentity &actor, const QString &action, const QString &target, const QString &detail,
               qint64 nowMs);
    // One page of the audit log, newest first, with the total number of entries.
    Outcome<QPair<QJsonArray, qint64>> auditLog(const Pagination &page);

    static QStringList toStringList(const QJsonArray &array);

private:
    Database &m_db;
};

} // namespace velmora::server
