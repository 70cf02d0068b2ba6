#pragma once

#include <QLatin1StringView>

// Names shared by the client store and the server endpoint of the real-time channel.
namespace velmora::realtime::ws {

// Received by the client.
inline constexpr QLatin1StringView CONNECTION{"connection"};
inline constexpr QLatin1StringView CONNECTION_ERROR{"connection:error"};
inline constexpr QLatin1StringView DATA_UPDATE{"data:update"};
inline constexpr QLatin1StringView DATA_BATCH{"data:batch"};
inline constexpr QLatin1StringView DEVICE_STATUS_CHANGE{"device:statusChange"};
inline constexpr QLatin1StringView ALARM_TRIGGER{"alarm:trigger"};
inline constexpr QLatin1StringView ALARM_ACKNOWLEDGED{"alarm:acknowledged"};
inline constexpr QLatin1StringView ALARM_CLEARED{"alarm:cleared"};
inline constexpr QLatin1StringView ALARM_RECOVERED{"alarm:recovered"};
inline constexpr QLatin1StringView SYSTEM_BROADCAST{"system:broadcast"};
inline constexpr QLatin1StringView PONG{"pong"};

// Sent by the client.
inline constexpr QLatin1StringView SUBSCRIBE_PROJECT{"subscribe:project"};
inline constexpr QLatin1StringView UNSUBSCRIBE_PROJECT{"unsubscribe:project"};
inline constexpr QLatin1StringView SUBSCRIBE_TAG{"subscribe:tag"};
inline constexpr QLatin1StringView UNSUBSCRIBE_TAG{"unsubscribe:tag"};
inline constexpr QLatin1StringView SUBSCRIBE_DEVICE{"subscribe:device"};
inline constexpr QLatin1StringView WRITE_TAG{"write:tag"};
inline constexpr QLatin1StringView PING{"ping"};

// The server's reason (in "connection:error" or a refused handshake) when the
// access token has expired; the client refreshes the token and reconnects.
inline constexpr QLatin1StringView TOKEN_EXPIRED_REASON{"token_expired"};

inline constexpr QLatin1StringView DEFAULT_NAMESPACE{"/"};
inline constexpr QLatin1StringView TERMINAL_NAMESPACE{"/terminal"};

namespace quality {
inline constexpr QLatin1StringView GOOD{"good"};
inline constexpr QLatin1StringView UNCERTAIN{"uncertain"};
inline constexpr QLatin1StringView BAD{"bad"};
inline constexpr QLatin1StringView STALE{"stale"};
inline constexpr QLatin1StringView DISCONNECTED{"disconnected"};
} // namespace quality

} // namespace velmora::realtime::ws
