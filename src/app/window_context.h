#pragma once

#include "app/permission_access.h"
#include "core/base/result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace velmora {

class AccessGuard;
class AuthState;
class DirectoryPluginLoader;
class LocalStore;
class MenuState;
class PluginPreloadGuard;
class PluginReadiness;
class RouteTable;
class Router;
class ServerEndpoint;
class SessionStorage;

// Everything one top-level window owns: its router and guards, session,
// session storage, plug-in readiness, and the per-window services other
// areas attach. Process-wide pieces (local store, server address) are shared.
class WindowContext : public QObject
{
    Q_OBJECT
public:
    using WindowOpener = std::function<Result<QString>(const QString &path)>;

    WindowContext(QString label, LocalStore *localStore, ServerEndpoint *endpoint,
                  std::shared_ptr<const RouteTable> routes, QObject *parent = nullptr);
    ~WindowContext() override;

    QString label() const { return m_label; }
    LocalStore *localStore() const { return m_localStore; }
    ServerEndpoint *endpoint() const { return m_endpoint; }
    SessionStorage *sessionStorage() const { return m_sessionStorage; }
    Router *router() const { return m_router; }
    AuthState *authState() const { return m_auth; }
    MenuState *menuState() const { return m_menu; }
    PluginReadiness *pluginReadiness() const { return m_readiness; }
    PermissionAccess permissions() const { return PermissionAccess(m_auth); }

    // Opens an interface route in its own window (or focuses the one showing it)
    // and answers that window's label. Without a host it navigates in place; when
    // the host fails, the failure is returned for the caller to show.
    void setWindowOpener(WindowOpener opener) { m_opener = std::move(opener); }
    Result<QString> openWindow(const QString &path);

    // Per-window services of other areas, one per type, destroyed before the
    // router and session in reverse order of attachment.
    template<typename T>
    T *attach(std::unique_ptr<T> service)
    {
        T *raw = service.get();
        m_services.push_back({std::type_index(typeid(T)), std::shared_ptr<void>(std::move(service))});
        return raw;
    }
    template<typename T>
    T *service() const
    {
        for (const auto &entry : m_services) {
            if (entry.type == std::type_index(typeid(T)))
                return static_cast<T *>(entry.object.get());
        }
        return nullptr;
    }

private:
    struct ServiceEntry
    {
        std::type_index type;
        std::shared_ptr<void> object;
    };

    QString m_label;
    LocalStore *m_localStore;
    ServerEndpoint *m_endpoint;
    SessionStorage *m_sessionStorage;
    AuthState *m_auth;
    MenuState *m_menu;
    PluginReadiness *m_readiness;
    std::unique_ptr<DirectoryPluginLoader> m_pluginLoader;
    Router *m_router;
    AccessGuard *m_accessGuard;
    PluginPreloadGuard *m_preloadGuard;
    WindowOpener m_opener;
    std::vector<ServiceEntry> m_services;
};

} // namespace velmora
