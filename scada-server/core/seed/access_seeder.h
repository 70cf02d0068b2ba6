#pragma once

#include "core/base/result.h"
#include "scada-server/core/auth/password_hasher.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/store/database.h"

namespace velmora::server {

// First start: the shipped roles ("admin", "user", "viewer") and the
// administrator "admin". There is no built-in password: it comes from
// `adminPassword` or is generated.
class AccessSeeder
{
public:
    AccessSeeder(Database &db, const PasswordHasher &hasher, Clock clock);

    // Returns the generated administrator password when one was made now,
    // an empty string when nothing had to be created.
    Result<QString> seed(const QString &adminPassword);
    // Creates (or keeps) an account with the role `roleCode`.
    Status ensureUser(const QString &username, const QString &password, const QString &roleCode,
                      const QString &displayName);

private:
    Status ensureRole(const QString &code, const QString &name, const QString &description,
                      const QStringList &permissions);

    Database &m_db;
    const PasswordHasher &m_hasher;
    Clock m_clock;
};

QString generatePassword(int length = 20);

} // namespace velmora::server
