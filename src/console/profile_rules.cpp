/*
 * Holds the profile dialog's rules as functions without state: they check a password change, build
 * the update body and name a role. Refusals are returned as message keys, so the caller does the
 * translation.
 */
#include "console/profile_rules.h"

namespace velmora::profile_rules {

QString passwordChangeError(const QString &oldPassword, const QString &newPassword, const QString &confirmation)
{
    // The first failing check decides: three empty fields give only the old-password message.
    if (oldPassword.isEmpty())
        return QStringLiteral("system.layout.oldPasswordRequired");
    // Counts UTF-16 units, so 7 are refused and 8 pass.
    if (newPassword.size() < PASSWORD_MIN_LENGTH)
        return QStringLiteral("system.layout.passwordMinLength");
    if (newPassword != confirmation)
        return QStringLiteral("system.layout.passwordMismatch");
    return {};
}

QJsonObject profileUpdate(const QString &displayName, const QString &email)
{
    QJsonObject body;
    // Whitespace alone counts as empty, and "  ops " is sent as "ops".
    if (!displayName.trimmed().isEmpty())
        body.insert(QStringLiteral("displayName"), displayName.trimmed());
    if (!email.trimmed().isEmpty())
        body.insert(QStringLiteral("email"), email.trimmed());
    return body;
}

QString roleLabel(const QString &role, const std::function<QString(const QString &)> &translate)
{
    if (role.isEmpty())
        return QStringLiteral("-");
    if (role == QLatin1String("admin"))
        return translate(QStringLiteral("system.layout.roleAdmin"));
    if (role == QLatin1String("user"))
        return translate(QStringLiteral("system.layout.roleUser"));
    if (role == QLatin1String("viewer"))
        return translate(QStringLiteral("system.layout.roleViewer"));
    // An unknown role is shown by its raw name.
    return role;
}

} // namespace velmora::profile_rules
