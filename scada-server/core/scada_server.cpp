/*
 * Brings up one server instance: start() opens the storage, builds the services on it, seeds roles
 * and accounts, registers the REST routes and opens the listener last. The order matters, because
 * later objects are handed references to earlier ones. A request then passes through route() to
 * the API router, else to the plug-in directory, else to a not-found answer. The accessors
 * dereference what start() built, so apart from port() they need a successful start() first.
 */
#include "scada-server/core/scada_server.h"

#include "scada-server/core/api/api_router.h"
#include "scada-server/core/devices/device_store.h"
#include "scada-server/core/http/http_server.h"
#include "scada-server/core/http/spooled_body.h"
#include "scada-server/core/pages/page_repository.h"
#include "scada-server/core/pages/project_repository.h"
#include "scada-server/core/plugins/plugin_directory.h"
#include "scada-server/core/routes/auth_routes.h"
#include "scada-server/core/routes/device_group_routes.h"
#include "scada-server/core/routes/device_routes.h"
#include "scada-server/core/routes/device_template_routes.h"
#include "scada-server/core/routes/driver_routes.h"
#include "scada-server/core/routes/import_jobs.h"
#include "scada-server/core/routes/menu_routes.h"
#include "scada-server/core/routes/page_routes.h"
#include "scada-server/core/routes/project_routes.h"
#include "scada-server/core/routes/role_routes.h"
#include "scada-server/core/routes/user_routes.h"
#include "scada-server/core/seed/access_seeder.h"
#include "scada-server/core/seed/demo_seeder.h"
#include "scada-server/core/store/menu_repository.h"
#include "scada-server/core/store/position_repository.h"
#include "scada-server/core/store/role_repository.h"
#include "scada-server/core/store/user_repository.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::server {

// Only fills in defaults; nothing touches the disk or the network until start(). The body has to
// read m_options, since `options` has been moved from.
ScadaServer::ScadaServer(ServerOptions options, QObject *parent) : QObject(parent), m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (m_options.pluginDir.isEmpty())
        m_options.pluginDir = m_options.dataDir + QStringLiteral("/plugins");
}

// m_http is null if start() never got that far, and deleting null does nothing. Deleting a child
// also detaches it from this QObject, so the base destructor does not delete it again.
ScadaServer::~ScadaServer()
{
    // The listener goes first so no request meets half-destroyed services.
    delete m_http;
}

Status ScadaServer::start(QString *generatedAdminPassword)
{
    // Has to be read before mkpath(), after which the folder exists in either case and a new one
    // could not be told from an old one.
    const bool existed = QFileInfo::exists(m_options.dataDir);
    if (m_options.dataDir.isEmpty() || !QDir().mkpath(m_options.dataDir))
        return Status::failure(QStringLiteral("cannot create data directory \"%1\"").arg(m_options.dataDir));
    // A folder we create holds secrets: private to the owner. An existing one is left as it is.
    if (!existed)
        QFile::setPermissions(m_options.dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Result<std::unique_ptr<Database>> db = Database::open(databasePath());
    if (!db)
        return Status::failure(db.error());
    m_db = db.takeValue();
    // The signing secret lives beside the database, so the data directory must exist by now.
    Result<QByteArray> secret = TokenSigner::loadOrCreateSecret(m_options.dataDir + QStringLiteral("/token-secret"));
    if (!secret)
        return Status::failure(secret.error());

    // One clock is handed to every time-dependent service, so a clock set in the options governs
    // them all alike.
    const Clock clock = m_options.clock;
    m_users = std::make_unique<UserDirectory>(*m_db);
    m_hasher = std::make_unique<PasswordHasher>(m_options.passwordIterations);
    m_signer = std::make_unique<TokenSigner>(secret.value(), clock);
    m_sessions = std::make_unique<SessionService>(*m_db, *m_users, *m_hasher, *m_signer, clock, this,
                                                  m_options.limits.login);
    // Bundles the services made above for the route functions, so it can only be built once they
    // exist.
    m_context = std::make_unique<ServerContext>(
        ServerContext{m_options, *m_db, *m_users, *m_hasher, *m_sessions, clock});
    m_projects = std::make_unique<ProjectRepository>(*m_db, clock);
    m_pages = std::make_unique<PageRepository>(*m_db, clock);
    m_accounts = std::make_unique<UserRepository>(*m_db, clock);
    m_positions = std::make_unique<PositionRepository>(*m_db, clock);
    m_roles = std::make_unique<RoleRepository>(*m_db, clock);
    m_menus = std::make_unique<MenuRepository>(*m_db);
    m_devices = std::make_unique<DeviceStore>(*m_db, clock);
    m_plugins = std::make_unique<PluginDirectory>(m_options.pluginDir);
    m_plugins->ensureLayout();

    // Seeding runs before the listener opens, so the first request already finds the shipped roles
    // and the administrator. The demo seeder below uses the same `access` object.
    AccessSeeder access(*m_db, *m_hasher, clock);
    Result<QString> generated = access.seed(m_options.adminPassword);
    if (!generated)
        return Status::failure(generated.error());
    // Set to an empty string when no password was made on this start, so the caller can test for
    // that.
    if (generatedAdminPassword)
        *generatedAdminPassword = generated.value();
    // The bench page belongs to the demo: without `demo`, benchFields has no effect, and zero or
    // less skips it.
    if (m_options.demo) {
        DemoSeeder demo(*m_db, *m_projects, *m_pages, *m_devices, access, clock);
        if (Status seeded = demo.seed(m_options.dataDir, qEnvironmentVariable("VELMORA_DEMO_PASSWORD")); !seeded)
            return seeded;
        if (m_options.benchFields > 0) {
            if (Status bench = demo.seedBenchPage(m_options.benchFields); !bench)
                return bench;
        }
    }

    // The router is declared after the repositories and import jobs in the class, so it is
    // destroyed before them. Keep that order when adding members that routes use.
    m_router = std::make_unique<ApiRouter>("/api/v1", *m_sessions, m_options.limits.bodies);
    addAuthRoutes(*m_router, *m_context, *m_accounts);
    addUserRoutes(*m_router, *m_context, *m_accounts);
    addPositionRoutes(*m_router, *m_positions);
    addRoleRoutes(*m_router, *m_context, *m_roles);
    addMenuRoutes(*m_router, *m_menus);
    // Takes the path of the database file, not the open m_db. It must exist before the project and
    // page routes, which both receive it.
    m_imports = std::make_unique<ImportJobs>(databasePath(), clock, m_options.limits.archive, this);
    addProjectRoutes(*m_router, *m_context, *m_projects, *m_pages, *m_imports, *m_devices);
    addDeviceRoutes(*m_router, *m_projects, *m_devices);
    addDeviceGroupRoutes(*m_router, *m_projects, *m_devices);
    addDeviceTemplateRoutes(*m_router, *m_devices);
    addDriverRoutes(*m_router);
    addPageRoutes(*m_router, *m_context, *m_pages, *m_imports);

    m_http = new HttpServer([this](const HttpRequest &request,
                                   HttpResponderPtr responder) { route(request, std::move(responder)); },
                            m_options.limits.http, this);
    // Judges a request by its head and announced body length. API paths get the router's own
    // verdict.
    m_http->setHeadInspector([this](const HttpRequest &head, qint64 bodyLength) {
        if (m_router->handles(head.rawPath))
            return m_router->inspectHead(head, bodyLength);
        return HeadVerdict{m_options.limits.bodies.small, {}}; // plug-in files and unknown paths take no real body
    });
    // Inside the data directory: same disk and same privacy as the data the uploads end up in.
    const QString spool = m_options.dataDir + QStringLiteral("/uploads.tmp");
    // Clears what an earlier run left behind. This must come before listen(), when no upload of
    // this run can be in the folder yet.
    SpooledBody::removeLeftovers(spool);
    m_http->setSpoolDirectory(spool);
    // Last step, because requests may arrive from here on and route() uses m_router and m_plugins
    // unchecked.
    return m_http->listen(QHostAddress(m_options.listenHost), m_options.listenPort);
}

// The API is asked first, so it wins if both sides would accept a path. The callback copies the
// shared responder, which keeps it alive even if the router answers after this method has
// returned.
void ScadaServer::route(const HttpRequest &request, HttpResponderPtr responder)
{
    if (m_router->handles(request.rawPath))
        m_router->handle(request, [responder](HttpResponse response) { responder->send(std::move(response)); });
    else if (m_plugins->handles(request.rawPath))
        responder->send(m_plugins->serve(request));
    else
        responder->send(ApiError::notFound(QStringLiteral("Route")).toResponse());
}

// Shared by start() for opening the database and for the import jobs, so both work on the same
// file.
QString ScadaServer::databasePath() const
{
    return m_options.dataDir + QStringLiteral("/velmora.db");
}

// Returns 0 until start() has created the listener.
quint16 ScadaServer::port() const
{
    return m_http ? m_http->serverPort() : 0;
}

HttpServer &ScadaServer::httpServer()
{
    return *m_http;
}

const AccessVerifier &ScadaServer::accessVerifier() const
{
    return *m_sessions;
}

ApiRouter &ScadaServer::router()
{
    return *m_router;
}

Database &ScadaServer::database()
{
    return *m_db;
}

DeviceStore &ScadaServer::deviceStore()
{
    return *m_devices;
}

} // namespace velmora::server
