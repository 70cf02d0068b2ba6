/*
 * Puts the terminal commands behind a Socket.IO namespace. Its callbacks share one session map
 * keyed by socket id: admission fills it, the greeting and each command read it, and a disconnect
 * removes the entry. A command has its access checked anew, then its text, then runs to completion
 * before the result goes to the same socket. The callbacks capture this, so the service must
 * outlive the server's use of them.
 */
#include "scada-server/realtime/terminal_service.h"

#include "protocol/ws_protocol.h"

namespace velmora::server::realtime {

namespace ws = velmora::realtime::ws;

namespace {

const QString EXECUTE = QStringLiteral("terminal:execute");
const QString RESULT = QStringLiteral("terminal:result");
const QString ERROR_EVENT = QStringLiteral("terminal:error");
const QString CONNECTED = QStringLiteral("terminal:connected");
const QString EXPIRED_TEXT = QStringLiteral("Access token expired");

// A refusal as the client's connect_error message: expiry is told apart so a
// client can refresh and retry.
QString refusal(const QString &verifierError)
{
    // The match is on the verifier's exact error text. If that wording changes, expired tokens are
    // reported as plain "unauthorized" and clients lose the cue to refresh.
    return verifierError == EXPIRED_TEXT ? QString(ws::TOKEN_EXPIRED_REASON) : QStringLiteral("unauthorized");
}

} // namespace

TerminalService::TerminalService(SocketIoServer &io, const AccessVerifier &verifier, const TerminalCommands &commands) :
    m_io(io),
    m_verifier(verifier),
    m_commands(commands)
{
    SocketIoServer::Namespace ns;
    ns.admit = [this](const QString &socket, const QJsonObject &auth) { return admit(socket, auth); };
    ns.onConnect = [this](const QString &socket) {
        const Session session = m_sessions.value(socket);
        m_io.emitTo(socket, CONNECTED,
                    QJsonObject{{QStringLiteral("message"),
                                 QStringLiteral("Connected to velmora-server as %1. Type 'help' for the commands.")
                                     .arg(session.identity.username)}});
    };
    ns.onEvent = [this](const QString &socket, const QString &event, const QJsonValue &payload,
                        const SocketIoServer::AckResponder &) {
        // Other events are ignored without a reply. A payload that isn't an object becomes an
        // empty one and is answered as an empty command.
        if (event == EXECUTE)
            onExecute(socket, payload.toObject());
    };
    ns.onDisconnect = [this](const QString &socket, const QString &) { m_sessions.remove(socket); };
    m_io.addNamespace(QString(ws::TERMINAL_NAMESPACE), std::move(ns));
}

// The session is stored only after the token and the permission both pass, so a refused socket
// leaves no entry. The token is kept with it because onExecute() verifies it again.
Status TerminalService::admit(const QString &socket, const QJsonObject &auth)
{
    const QString token = auth.value(QLatin1String("token")).toString();
    if (token.isEmpty())
        return Status::failure(QStringLiteral("unauthorized"));
    auto identity = m_verifier.verifyAccessToken(token);
    if (!identity)
        return Status::failure(refusal(identity.error()));
    if (!identity.value().hasPermission(PERMISSION))
        return Status::failure(QStringLiteral("forbidden: the terminal is for administrators"));
    m_sessions.insert(socket, Session{token, identity.takeValue()});
    return Status();
}

void TerminalService::onExecute(const QString &socket, const QJsonObject &payload)
{
    auto it = m_sessions.find(socket);
    if (it == m_sessions.end())
        return;
    // The token or the user's rights may have changed since the handshake.
    auto identity = m_verifier.verifyAccessToken(it->token);
    // The refusal is sent before the disconnect, since a closed socket could no longer receive it.
    // Removing the session here is harmless if the disconnect callback already did so, but the
    // iterator must not be used afterwards.
    if (!identity || !identity.value().hasPermission(PERMISSION)) {
        refuse(socket,
               identity ? QStringLiteral("forbidden: the terminal is for administrators") : refusal(identity.error()));
        m_io.disconnect(socket);
        m_sessions.remove(socket);
        return;
    }
    // The fresh identity replaces the one from the handshake, so a changed name or role applies
    // from this command on.
    it->identity = identity.takeValue();
    const QJsonValue command = payload.value(QLatin1String("command"));
    if (!command.isString() || command.toString().trimmed().isEmpty()) {
        refuse(socket, QStringLiteral("Empty command"));
        return;
    }
    // The untrimmed text is measured: 1024 characters pass, 1025 are refused. Unlike failed
    // access, a bad command leaves the session open.
    if (command.toString().size() > MAX_COMMAND_LENGTH) {
        refuse(socket, QStringLiteral("Command too long (at most %1 characters)").arg(MAX_COMMAND_LENGTH));
        return;
    }
    // Who ran it comes from the token; the client's `adminUser` is only a label.
    qInfo().noquote() << "[terminal]" << it->identity.username << "ran:" << command.toString().left(120);
    const TerminalResult result = m_commands.execute(command.toString(), it->identity);
    m_io.emitTo(socket, RESULT,
                QJsonObject{{QStringLiteral("output"), result.output},
                            {QStringLiteral("status"), result.status},
                            {QStringLiteral("exitCode"), result.exitCode}});
}

void TerminalService::refuse(const QString &socket, const QString &message)
{
    m_io.emitTo(socket, ERROR_EVENT, QJsonObject{{QStringLiteral("message"), message}});
}

} // namespace velmora::server::realtime
