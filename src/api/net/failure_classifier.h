#pragma once

#include "api/net/api_types.h"
#include "api/net/reply_envelope.h"
#include "api/net/session_messages.h"

namespace velmora {

// The user text for an error body: a known code wins, then the first detail
// message, then `message`, else "error.unknown".
QString extractErrorMessage(const QJsonValue &body, const MessageResolver &resolve);

// What the pipeline does with a failed request (other than a 401).
struct FailureDecision
{
    enum class Action { Park, Reject };
    Action action = Action::Reject;
    bool markOffline = false;
    QString messageKey;  // shown when non-empty (resolved through the tables)
    QString messageText; // shown literally when non-empty (server text)

    bool shows() const { return !messageKey.isEmpty() || !messageText.isEmpty(); }
};

// Classifies a failure once. Reads are parked only when the server never
// answered; writes with an unknown outcome are reported instead of replayed,
// and control writes are never parked.
FailureDecision classifyFailure(const ApiError &error, const MessageResolver &resolve);

} // namespace velmora
