#pragma once

#include "core/base/result.h"
#include "api/endpoint/server_config.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmora {

class Clock;
class HostWindow;

// Owns the list of top-level windows and answers the two host operations:
// where the server is, and open-or-focus a route in its own window.
class WindowManager : public QObject
{
    Q_OBJECT
public:
    static constexpr char MAIN_WINDOW_LABEL[] = "main";
    static constexpr char WINDOW_TITLE[] = "Velmora Editor";
    static constexpr QSize WINDOW_SIZE{1600, 1000};
    static constexpr QSize MINIMUM_WINDOW_SIZE{1024, 768};

    // Creates a window with the label, showing the route; the window must be
    // open (and registered with its lifetime object) when the call returns.
    using WindowFactory = std::function<Result<HostWindow *>(const QString &label, const QString &route)>;

    // `clock` names new editor windows.
    WindowManager(ServerConfigLocator locator, WindowFactory factory, const Clock &clock, QObject *parent = nullptr);

    // get_server_config: reads the files on every call, never fails.
    ServerConfig getServerConfig() const { return m_locator.getServerConfig(); }

    Result<QString> openMainWindow(const QString &route = QStringLiteral("/"));

    // open_editor_window: the label of the window that shows the route of
    // `path` (its text up to "?"), focused, or of a new window at `path`.
    Result<QString> openEditorWindow(const QString &path);

    // The route a new window starts at: "/" plus `path` without its leading "/".
    static QString initialRouteFor(const QString &path);

    QStringList labels() const;
    HostWindow *window(const QString &label) const;

signals:
    void windowOpened(const QString &label);
    void windowClosed(const QString &label);

private:
    QString nextEditorLabel() const;
    Result<QString> create(const QString &label, const QString &route);

    ServerConfigLocator m_locator;
    WindowFactory m_factory;
    const Clock &m_clock;
    std::vector<HostWindow *> m_windows;
};

} // namespace velmora
