#pragma once

class QNetworkAccessManager;

namespace velmora {

class SecretStore;
class Clock;

struct SessionServicesConfig
{
    QNetworkAccessManager *network = nullptr; // process-wide: one cookie jar for all windows
    SecretStore *secrets = nullptr;           // process-wide
    Clock *clock = nullptr;                   // null: the process clock
};

// Gives every window its server session (attached to the window context) as
// the router's auth state, registers the login view, and sends the window to
// the login view when its session is lost. Call once in main() before the
// first window opens; the pointers must outlive every window.
void installSessionServices(const SessionServicesConfig &config);

} // namespace velmora
