#include "support/sign_in.h"

#include "support/test_http_server.h"

#include "api/session/auth_store.h"

#include <optional>

namespace velmora::testing {

Status signIn(ApiClient &client, const QString &user, const QString &password)
{
    AuthStore auth(client);
    std::optional<Status> answer;
    auth.login(user, password, [&](const Status &s) { answer = s; });
    if (!waitUntil([&] { return answer.has_value(); }))
        return Status::failure(QStringLiteral("no answer to the login"));
    return *answer;
}

} // namespace velmora::testing
