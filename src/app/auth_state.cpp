/*
 * Answers both requests before returning: restoring only sets a flag and reports a default status,
 * and login reports failure.
 */
#include "app/auth_state.h"

namespace velmora {

void LoggedOutAuthState::restoreSession(StatusCallback done)
{
    m_restored = true;
    done({});
}

void LoggedOutAuthState::login(const QString &, const QString &, StatusCallback done)
{
    done(Status::failure(QStringLiteral("Signing in is not available in this build.")));
}

} // namespace velmora
