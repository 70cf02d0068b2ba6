#pragma once

#include "host/launch_options.h"

#include <QObject>

#include <memory>

class QNetworkAccessManager;

namespace velmora {

class LocalStore;
class QtClock;
class SecretStore;
class RouteTable;
class ThemeManager;
class WindowManager;

namespace realtime {
class ClockFrameTicker;
} // namespace realtime

// Process start of the client: local store, server address, message tables,
// theme, window manager and the main window. main() only parses and runs.
class ApplicationHost : public QObject
{
    Q_OBJECT
public:
    explicit ApplicationHost(LaunchOptions options, QObject *parent = nullptr);
    ~ApplicationHost() override;

    // Opens the main window; in screenshot mode the exit code arrives through finished().
    Status start();

    WindowManager &windows() { return *m_windows; }

signals:
    void finished(int exitCode);

private:
    void setUpLanguageAndTheme();
    Result<class HostWindow *> createWindow(const QString &label, const QString &route);

    LaunchOptions m_options;
    std::shared_ptr<const RouteTable> m_routes;
    std::unique_ptr<ThemeManager> m_theme;
    // Shared by every window: one cookie jar, one place for the refresh token.
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<SecretStore> m_secrets;
    // The process's clock, and the display frames of every window's real-time store.
    std::unique_ptr<QtClock> m_clock;
    std::unique_ptr<realtime::ClockFrameTicker> m_realtimeFrames;
    std::unique_ptr<WindowManager> m_windows;
    QString m_language;
};

} // namespace velmora
