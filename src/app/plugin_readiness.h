#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace velmora {

// pluginReady / markPluginsReady: a one-shot signal per window that the
// server's graphic plug-ins have been loaded (or failed to load).
class PluginReadiness : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isReady() const { return m_ready; }
    void markPluginsReady();
    // Runs `callback` once ready (at once if already), unless a given `context` is gone by then.
    void whenReady(QObject *context, std::function<void()> callback);

signals:
    void ready();

private:
    bool m_ready = false;
    struct Waiter
    {
        bool guarded;
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    std::vector<Waiter> m_waiting;
};

} // namespace velmora
