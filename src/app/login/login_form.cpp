/*
 * Tests the form one rule at a time and returns at the first that fails. Signing in needs only a
 * username and a password; the remaining rules apply to registration.
 */
#include "app/login/login_form.h"

#include <QRegularExpression>

namespace velmora {

QString validateLoginForm(const LoginFormInput &input, bool registering)
{
    const QString username = input.username.trimmed();
    if (username.isEmpty())
        return QStringLiteral("system.login.errorEmptyUsername");
    if (input.password.isEmpty())
        return QStringLiteral("system.login.errorEmptyPassword");
    if (!registering)
        return {};
    if (input.email.trimmed().isEmpty())
        return QStringLiteral("system.login.errorEmptyEmail");
    static const QRegularExpression email(QStringLiteral("^\\S+@\\S+\\.\\S+$"));
    if (!email.match(input.email).hasMatch())
        return QStringLiteral("system.login.errorInvalidEmail");
    if (input.password.size() < 6)
        return QStringLiteral("system.login.errorPasswordLength");
    // Counts the trimmed name, so " ab " has 2 characters and is refused.
    if (username.size() < 3)
        return QStringLiteral("system.login.errorUsernameLength");
    return {};
}

} // namespace velmora
