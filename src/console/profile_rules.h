#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>

namespace velmora::profile_rules {

static constexpr int PASSWORD_MIN_LENGTH = 8;

// The message key that refuses a password change, empty when it may be sent.
QString passwordChangeError(const QString &oldPassword, const QString &newPassword, const QString &confirmation);
// Display name and e-mail, empty values left out.
QJsonObject profileUpdate(const QString &displayName, const QString &email);
// The role as shown in the profile: known roles translated, others by name, "-" when none.
QString roleLabel(const QString &role, const std::function<QString(const QString &)> &translate);

} // namespace velmora::profile_rules
