/*
 * Builds one window's server-side objects in dependency order, tokens, client, then stores and
 * page service, and takes them down in reverse.
 */
#include "api/session/window_session.h"

#include "api/net/api_client.h"
#include "core/base/qt_clock.h"
#include "api/net/token_holder.h"
#include "api/rest/page_service.h"
#include "api/session/auth_store.h"
#include "api/session/connection_store.h"

namespace velmora {

WindowSession::WindowSession(const Config &config, QObject *parent) : QObject(parent)
{
    Clock &clock = config.clock ? *config.clock : QtClock::shared();
    // The secret store is dereferenced here, so config.secrets must not be null, unlike the clock.
    m_tokens = new TokenHolder(*config.secrets, this);
    ApiClient::Dependencies deps;
    deps.serverUrl = config.serverUrl;
    deps.network = config.network;
    deps.clock = &clock;
    deps.tokens = m_tokens;
    deps.messages = config.messages;
    m_client = std::make_unique<ApiClient>(deps);
    m_auth = new AuthStore(*m_client, this);
    m_connection = new ConnectionStore(*m_client, this);
    m_pages = new PageService(*m_client, clock, this);
}

// Stores go first: they hold references into the client.
WindowSession::~WindowSession()
{
    // Left to QObject, these children would be deleted after m_client was already gone.
    delete m_pages;
    delete m_connection;
    delete m_auth;
    m_client.reset();
}

} // namespace velmora
