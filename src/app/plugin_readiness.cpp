/*
 * Holds callbacks until a one-way ready flag is set, then runs them in the order they were queued,
 * before the ready signal goes out.
 */
#include "app/plugin_readiness.h"

namespace velmora {

void PluginReadiness::markPluginsReady()
{
    if (m_ready)
        return;
    m_ready = true;
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (Waiter &w : waiting) {
        // An unguarded waiter has a null context too, so the flag tells it apart from one whose
        // context has died.
        if (!w.guarded || w.context)
            w.callback();
    }
    emit ready();
}

void PluginReadiness::whenReady(QObject *context, std::function<void()> callback)
{
    if (m_ready) {
        callback();
        return;
    }
    m_waiting.push_back({context != nullptr, context, std::move(callback)});
}

} // namespace velmora
