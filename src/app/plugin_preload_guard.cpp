/*
 * Holds back a window's first editor or preview navigation while the directory plug-ins load. Each
 * way through check() ends in Proceed, so this guard can delay a navigation but never redirects or
 * aborts one.
 */
#include "app/plugin_preload_guard.h"

#include "app/plugin_readiness.h"

namespace velmora {

PluginPreloadGuard::PluginPreloadGuard(DirectoryPluginLoader *loader, PluginReadiness *readiness,
                                       QStringList categories, QObject *parent) :
    QObject(parent),
    m_loader(loader),
    m_readiness(readiness),
    m_categories(std::move(categories))
{
}

void PluginPreloadGuard::check(const RouteMatch &to, GuardCallback done)
{
    const bool needsPlugins = to.path.startsWith(QLatin1String("/editor")) || to.name() == QLatin1String("preview");
    if (m_started || !needsPlugins) {
        done(GuardDecision::proceed());
        return;
    }
    // Set before the load begins, so it starts at most once; a navigation that arrives meanwhile
    // passes without waiting.
    m_started = true;
    if (m_categories.isEmpty() || !m_loader) {
        if (m_readiness)
            m_readiness->markPluginsReady();
        done(GuardDecision::proceed());
        return;
    }
    // The callback may run after the readiness object is gone; the QPointer is then null and the
    // marking is skipped.
    QPointer<PluginReadiness> readiness = m_readiness;
    m_loader->registerDirectoryPlugins(m_categories, [readiness, done](Status loaded) {
        if (!loaded.ok())
            qWarning().noquote() << "Directory plugin load failed:" << loaded.error();
        if (readiness)
            readiness->markPluginsReady();
        done(GuardDecision::proceed());
    });
}

} // namespace velmora
