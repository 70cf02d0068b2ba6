#pragma once

#include "app/navigation_guard.h"
#include "core/base/result.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace velmora {

class PluginReadiness;

// Loads the server's graphic plug-in categories one after another. The plug-in
// area implements it; `done` runs exactly once.
class DirectoryPluginLoader
{
public:
    virtual ~DirectoryPluginLoader() = default;
    virtual void registerDirectoryPlugins(const QStringList &categories, std::function<void(Status)> done) = 0;
};

// Before the first editor or preview navigation of a window, loads the
// preload categories and then marks plug-ins ready (also when loading fails,
// so the preview is never blocked). Every other navigation passes at once.
class PluginPreloadGuard : public QObject, public NavigationGuard
{
    Q_OBJECT
public:
    PluginPreloadGuard(DirectoryPluginLoader *loader, PluginReadiness *readiness, QStringList categories,
                       QObject *parent = nullptr);

    void check(const RouteMatch &to, GuardCallback done) override;

private:
    DirectoryPluginLoader *m_loader;
    QPointer<PluginReadiness> m_readiness;
    QStringList m_categories;
    bool m_started = false;
};

} // namespace velmora
