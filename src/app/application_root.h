#pragma once

#include <QStackedWidget>

namespace velmora {

class BootScreen;
class RouterView;
class StartupErrorPanel;
struct StartupError;
class WindowContext;

// The content of every top-level window: the boot screen while the window
// starts, then the router's views; the start-up error panel when the start
// fails before the first view.
class ApplicationRoot : public QStackedWidget
{
    Q_OBJECT
public:
    ApplicationRoot(WindowContext &context, const QString &bootLanguage, QWidget *parent = nullptr);

    // Runs the registered start-up steps, then navigates to `initialRoute`.
    void start(const QString &initialRoute);

    bool isMounted() const { return m_mounted; }
    RouterView *routerView() const { return m_routerView; }
    StartupErrorPanel *errorPanel() const { return m_errorPanel; }

signals:
    void mounted();
    void startFailed(const QString &message);

private:
    void fail(const StartupError &error);

    WindowContext &m_context;
    BootScreen *m_boot;
    RouterView *m_routerView = nullptr;
    StartupErrorPanel *m_errorPanel = nullptr;
    bool m_mounted = false;
};

} // namespace velmora
