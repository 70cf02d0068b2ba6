#pragma once

#include <QString>

#include <functional>

namespace velmora {

// Resolves a message key to the text shown to the user. The session code only
// knows keys; the application installs the message tables' lookup.
using MessageResolver = std::function<QString(const QString &key)>;

namespace session_messages {

// The shipped en-US text of a key; unknown keys resolve to themselves.
QString defaultText(const QString &key);
MessageResolver defaultResolver();

// The message key for a server error code, or an empty string.
QString keyForErrorCode(const QString &code);

} // namespace session_messages
} // namespace velmora
