#pragma once

#include "host/host_window.h"

#include <QMainWindow>

#include <memory>

namespace velmora {

class ApplicationRoot;
class WindowContext;

// A top-level window: its own WindowContext and the application root as
// central widget. Deletes itself when closed.
class EditorMainWindow : public QMainWindow, public HostWindow
{
    Q_OBJECT
public:
    // Takes ownership of the context.
    EditorMainWindow(std::unique_ptr<WindowContext> context, const QString &bootLanguage);
    ~EditorMainWindow() override;

    QString label() const override;
    QString currentRoute() const override;
    bool requestFocus() override;
    QObject *lifetime() override { return this; }

    WindowContext &context() const { return *m_context; }
    ApplicationRoot *root() const { return m_root; }
    // Starts the window's interface at `route` (path with query).
    void start(const QString &route);

private:
    std::unique_ptr<WindowContext> m_context;
    ApplicationRoot *m_root;
    QString m_initialRoute;
};

} // namespace velmora
