#pragma once

#include "core/base/result.h"

#include <QString>

namespace velmora {
class ApiClient;
}

namespace velmora::testing {

// Logs in through the session store, as the login view does, and waits for
// the server's answer; the tokens land in the client's token holder.
Status signIn(ApiClient &client, const QString &user, const QString &password);

} // namespace velmora::testing
