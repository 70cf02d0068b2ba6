#pragma once

#include <QString>

namespace velmora {

struct LoginFormInput
{
    QString username;
    QString password;
    QString email;
    QString displayName;
};

// Checks the form in the order the user is told about problems; answers the
// message key of the first problem, or an empty string when it may be sent.
QString validateLoginForm(const LoginFormInput &input, bool registering);

} // namespace velmora
