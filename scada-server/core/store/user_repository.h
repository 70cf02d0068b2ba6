#pragma once

#include "scada-server/core/api/api_reply.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

#include <QList>
#include <QPair>
#include <QVariant>

namespace velmora::server {

// A new account; `passwordHash` is already hashed, empty ids are null.
struct NewUser
{
    QString username;
    QString passwordHash;
    QString email;
    QString displayName;
    QVariant roleId;
    QVariant positionId;
};

// Changes to the users table. Accounts are read and shaped by UserDirectory.
class UserRepository
{
public:
    UserRepository(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

    // Ids of one page of the users whose name, display name or e-mail contains
    // `keyword`, with the number of all matches.
    Outcome<QPair<QList<qint64>, qint64>> find(const QString &keyword, const Pagination &page);
    // Fails as a validation error when the role or position does not exist.
    Outcome<qint64> create(const NewUser &user);
    // `passwordHash` empty: the password stays.
    Outcome<void> update(qint64 id, const QString &email, const QString &displayName, bool enabled,
                         const QString &passwordHash);
    Outcome<void> updateProfile(qint64 id, const QString &displayName, const QString &email);
    Outcome<void> setPasswordHash(qint64 id, const QString &passwordHash);
    Outcome<void> disable(qint64 id);
    Outcome<void> setRole(qint64 id, qint64 roleId);
    // Fails as a validation error when the position does not exist.
    Outcome<void> setPosition(qint64 id, const QVariant &positionId);

private:
    Database &m_db;
    Clock m_clock;
};

} // namespace velmora::server
