#pragma once

#include "core/base/result.h"

#include <QString>
#include <QStringList>

namespace velmora::server {

// Who a verified access token belongs to, with the permissions of the user's
// role as they are now (not as they were when the token was signed).
struct AccessIdentity
{
    qint64 userId = 0;
    QString username;
    QString role;            // role code: "admin", "user", "viewer", ...
    QStringList permissions; // "*:*" grants everything
    QStringList menuIds;

    bool hasPermission(const QString &code) const
    {
        return permissions.contains(QStringLiteral("*:*")) || permissions.contains(code);
    }
};

// Token checks for components outside the REST layer (the real-time endpoint).
class AccessVerifier
{
public:
    virtual ~AccessVerifier() = default;
    // Verifies signature, expiry and that the user still exists and is enabled.
    virtual Result<AccessIdentity> verifyAccessToken(const QString &token) const = 0;
};

} // namespace velmora::server
