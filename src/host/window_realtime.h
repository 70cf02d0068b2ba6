#pragma once

class QNetworkAccessManager;

namespace velmora {

class Clock;
class WindowContext;

namespace realtime {
class FrameTicker;
class WsStore;
} // namespace realtime

// Process-wide pieces every window's real-time store shares; they outlive the windows.
struct RealtimeServices
{
    QNetworkAccessManager *network = nullptr; // the shared cookie jar
    Clock *clock = nullptr;
    realtime::FrameTicker *frames = nullptr;
};

// Gives the window its own real-time store ("ws") on the configured server,
// attached to its context (found with context.service<realtime::WsStore>()).
// The store connects once the window's session holds a token, takes the
// connection down on logout, and closes it with the window.
realtime::WsStore *attachRealtimeStore(WindowContext &context, const RealtimeServices &services);

} // namespace velmora
