#pragma once

#include "core/base/result.h"
#include "scada-server/core/server_context.h"

#include <QObject>

#include <memory>

namespace velmora::server {

class AccessVerifier;
struct DeviceStore;
class ApiRouter;
class HttpServer;
class ImportJobs;
class MenuRepository;
class PageRepository;
class PluginDirectory;
class PositionRepository;
class ProjectRepository;
class RoleRepository;
class UserRepository;

// One velmora-server instance: storage, sessions, REST routes under /api/v1,
// the plug-in directory under /plugins, and the HTTP listener.
class ScadaServer : public QObject
{
    Q_OBJECT
public:
    explicit ScadaServer(ServerOptions options, QObject *parent = nullptr);
    ~ScadaServer() override;

    // Opens (or creates) the data directory, migrates, seeds, and listens.
    // `generatedAdminPassword` receives a password made on this start, if any.
    Status start(QString *generatedAdminPassword = nullptr);

    quint16 port() const;
    // For components that plug in: mount a path prefix (e.g. "/socket.io") and
    // verify access tokens of their clients.
    HttpServer &httpServer();
    const AccessVerifier &accessVerifier() const;
    // The REST routes under /api/v1; other modules may add theirs after start().
    ApiRouter &router();
    Database &database();
    // Devices, groups, tags and templates; its `events` tell when devices changed.
    DeviceStore &deviceStore();

private:
    void route(const HttpRequest &request, std::shared_ptr<class HttpResponder> responder);
    QString databasePath() const;

    ServerOptions m_options;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<UserDirectory> m_users;
    std::unique_ptr<PasswordHasher> m_hasher;
    std::unique_ptr<TokenSigner> m_signer;
    std::unique_ptr<SessionService> m_sessions;
    std::unique_ptr<ServerContext> m_context;
    std::unique_ptr<ProjectRepository> m_projects;
    std::unique_ptr<PageRepository> m_pages;
    std::unique_ptr<UserRepository> m_accounts;
    std::unique_ptr<PositionRepository> m_positions;
    std::unique_ptr<RoleRepository> m_roles;
    std::unique_ptr<MenuRepository> m_menus;
    std::unique_ptr<ImportJobs> m_imports;
    std::unique_ptr<DeviceStore> m_devices;
    std::unique_ptr<ApiRouter> m_router;
    std::unique_ptr<PluginDirectory> m_plugins;
    HttpServer *m_http = nullptr;
};

} // namespace velmora::server
