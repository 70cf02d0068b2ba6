#pragma once

#include "scada-server/core/auth/access_verifier.h"
#include "scada-server/realtime/socketio_server.h"
#include "scada-server/realtime/terminal_commands.h"

#include <QHash>

namespace velmora::server::realtime {

// The web terminal's namespace "/terminal": the handshake's access token must
// belong to a user with the terminal permission (administrators), and it is
// checked again before every command. "terminal:execute" {command} is answered
// by "terminal:result" {output, status, exitCode} or "terminal:error" {message}.
class TerminalService
{
public:
    static inline const QString PERMISSION = QStringLiteral("system:terminal");
    static constexpr int MAX_COMMAND_LENGTH = 1024;

    TerminalService(SocketIoServer &io, const AccessVerifier &verifier, const TerminalCommands &commands);

private:
    struct Session
    {
        QString token;
        AccessIdentity identity;
    };

    Status admit(const QString &socket, const QJsonObject &auth);
    void onExecute(const QString &socket, const QJsonObject &payload);
    void refuse(const QString &socket, const QString &message);

    SocketIoServer &m_io;
    const AccessVerifier &m_verifier;
    const TerminalCommands &m_commands;
    QHash<QString, Session> m_sessions;
};

} // namespace velmora::server::realtime
