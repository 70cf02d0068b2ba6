#pragma once

#include "scada-server/core/auth/password_hasher.h"
#include "scada-server/core/auth/session_service.h"
#include "scada-server/core/auth/token_signer.h"
#include "scada-server/core/server_limits.h"
#include "scada-server/core/store/database.h"
#include "scada-server/core/store/user_directory.h"

#include <QString>

namespace velmora::server {

// Settings a server instance starts with (command line, environment, tests).
struct ServerOptions
{
    QString dataDir;
    QString listenHost = QStringLiteral("127.0.0.1");
    quint16 listenPort = 4000;
    bool demo = false;
    int benchFields = 0;   // with demo: a page "Bench" of this many bound fields
    QString adminPassword; // empty: generated and printed once
    QString pluginDir;     // empty: <dataDir>/plugins
    int passwordIterations = PasswordHasher::DEFAULT_ITERATIONS;
    bool registrationEnabled = false;
    bool wechatMockEnabled = false;
    QString wechatMockUser; // the account a simulated scan logs in
    Clock clock;            // empty: the system clock
    ServerLimits limits;
};

// What every route module needs, owned by ScadaServer.
struct ServerContext
{
    const ServerOptions &options;
    Database &db;
    UserDirectory &users;
    const PasswordHasher &hasher;
    SessionService &sessions;
    Clock clock;
};

} // namespace velmora::server
