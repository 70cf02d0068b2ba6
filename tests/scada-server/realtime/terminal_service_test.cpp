/*
 * Runs administrator commands against a TerminalService on its own Socket.IO namespace and checks
 * who is let in, what each command answers and when a session ends. A command travels as a
 * terminal:execute event through the engine to the service, which uses the TerminalCommands
 * object; that object reads the plant from a RealtimeService on the same Socket.IO server. The
 * answer comes back as terminal:result or terminal:error and is decoded from the peer's recorded
 * frames. The plant needs one tick before its tags have values to list.
 */
#include "core/base/virtual_clock.h"
#include "scada-server/realtime/realtime_service.h"
#include "scada-server/realtime/terminal_service.h"
#include "server_fakes.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::realtime;
using namespace velmora::server::realtime;
using namespace velmora::server::realtime::testing;

namespace {

// Used for both the handshake and the commands, since an event on another namespace would not
// reach the terminal.
const QString TERMINAL = QStringLiteral("/terminal");

// The device has both an id and a code, because the tags command accepts either. Two tags on one
// device give the counts that the status command is checked against.
QJsonObject plantConfig()
{
    const QJsonArray tags{QJsonObject{{QStringLiteral("id"), QStringLiteral("sp")},
                                      {QStringLiteral("name"), QStringLiteral("Setpoint")},
                                      {QStringLiteral("generator"), QStringLiteral("constant")},
                                      {QStringLiteral("writable"), true}},
                          QJsonObject{{QStringLiteral("id"), QStringLiteral("level")},
                                      {QStringLiteral("name"), QStringLiteral("Level")},
                                      {QStringLiteral("generator"), QStringLiteral("ramp")},
                                      {QStringLiteral("unit"), QStringLiteral("m")}}};
    return QJsonObject{
        {QStringLiteral("devices"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")},
                                                           {QStringLiteral("deviceCode"), QStringLiteral("PUMP-1")},
                                                           {QStringLiteral("deviceName"), QStringLiteral("Feed pump")},
                                                           {QStringLiteral("projectId"), QStringLiteral("p1")},
                                                           {QStringLiteral("tags"), tags}}}}};
}

// Puts the realtime service and the terminal on one Socket.IO server, each with its own namespace,
// so commands see the state that realtime clients would see.
class TerminalServiceTest : public ::testing::Test
{
protected:
    TerminalServiceTest() :
        engine(quietEngineOptions(), clock),
        io(engine),
        live(io, verifier, clock, {}),
        commands(live, clock, QStringLiteral("9.9.9")),
        terminal(io, verifier, commands)
    {
        EXPECT_TRUE(live.loadConfig(plantConfig()).ok());
        // Gives the tags their first sample, which the tags command then lists with quality
        // "good".
        live.tick();
    }

    std::shared_ptr<FakePeer> join(const QString &token) { return joinOverWebSocket(engine, TERMINAL, token); }

    // The last terminal answer after running `command`.
    QJsonObject run(FakePeer &peer, const QJsonValue &command)
    {
        // Drops the handshake and earlier answers, so an old result cannot pass for the answer to
        // this command.
        peer.texts.clear();
        // The payload also claims to come from another user. The whoami case still expects carl,
        // which shows that the identity is taken from the token and not from what the client
        // sends.
        engine.webSocketText(&peer, sioFrame(makeEventPacket(TERMINAL, QStringLiteral("terminal:execute"),
                                                             QJsonObject{{QStringLiteral("command"), command},
                                                                         {QStringLiteral("adminUser"),
                                                                          QStringLiteral("someone-else")}})));
        const QStringList events = receivedEvents(peer);
        if (events.isEmpty())
            return {};
        const QString last = events.constLast();
        // Splits "terminal:result {...}" at the first space and adds the event name to the parsed
        // payload. A text without a space, such as DISCONNECT, gives -1: left(-1) returns the
        // whole text and nothing parses as JSON, so the answer holds just the event name.
        const qsizetype space = last.indexOf(QLatin1Char(' '));
        QJsonObject answer = QJsonDocument::fromJson(last.mid(space + 1).toUtf8()).object();
        answer.insert(QStringLiteral("event"), last.left(space));
        return answer;
    }

    // The declaration order is the construction order. The commands refer to the realtime service
    // and the terminal refers to the commands, so each must come after what it uses.
    VirtualClock clock;
    FakeVerifier verifier;
    EngineServer engine;
    SocketIoServer io;
    RealtimeService live;
    TerminalCommands commands;
    TerminalService terminal;
};

// A valid token without the administrator's rights is answered with "forbidden", whereas a token
// that proves nothing gets "unauthorized". A client can thus tell whether logging in again would
// help.
TEST_F(TerminalServiceTest, OnlyAdministratorsGetIn)
{
    struct Case
    {
        const char *token;
        QString first;
    };
    const std::vector<Case> cases{
        {"admin", QStringLiteral("CONNECT")},
        {"writer", QStringLiteral("CONNECT_ERROR forbidden: the terminal is for administrators")},
        {"viewer", QStringLiteral("CONNECT_ERROR forbidden: the terminal is for administrators")},
        {"", QStringLiteral("CONNECT_ERROR unauthorized")},
        {"forged", QStringLiteral("CONNECT_ERROR unauthorized")},
        {"expired", QStringLiteral("CONNECT_ERROR token_expired")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "token '" << c.token << "'");
        auto peer = join(QLatin1String(c.token));
        const QStringList events = receivedEvents(*peer);
        ASSERT_FALSE(events.isEmpty()) << c.token;
        EXPECT_EQ(events.first(), c.first) << c.token;
        if (c.first == QLatin1String("CONNECT")) {
            // The greeting must follow the CONNECT with nothing else in between. Only its
            // beginning is compared, which leaves the rest of the text free to change.
            ASSERT_EQ(events.size(), 2);
            EXPECT_TRUE(events[1].startsWith(
                QLatin1String("terminal:connected {\"message\":\"Connected to velmora-server as carl.")));
        }
    }
}

TEST_F(TerminalServiceTest, BuiltInCommandsAnswerAndEverythingElseIsNotFound)
{
    auto peer = join(QStringLiteral("admin"));
    // 3723 s is 3600 + 120 + 3, so the uptime command must print 01:02:03. The clock has not moved
    // since the fixture was built, so the time counts from there.
    clock.advance(3723 * 1000);
    struct Case
    {
        const char *command;
        const char *status;
        int exitCode;
        QStringList contains;
    };
    // Exit codes follow shell custom: 0 for success, 1 when the command ran but failed, 2 for
    // wrong usage and 127 for an unknown command. The line is split at spaces only, so "help;
    // reboot" asks for a command named "help;" and does not run help. Spaces around a command are
    // ignored.
    const std::vector<Case> cases{
        {"help",
         "completed",
         0,
         {QStringLiteral("tags <device id or code>"), QStringLiteral("alarms"), QStringLiteral("whoami")}},
        {"  whoami  ", "completed", 0, {QStringLiteral("carl (role admin)")}},
        {"version", "completed", 0, {QStringLiteral("velmora-server 9.9.9")}},
        {"uptime", "completed", 0, {QStringLiteral("up 01:02:03")}},
        {"status", "completed", 0, {QStringLiteral("devices:       1 (1 online)"), QStringLiteral("tags:          2")}},
        {"devices", "completed", 0, {QStringLiteral("PUMP-1"), QStringLiteral("Feed pump"), QStringLiteral("online")}},
        {"tags PUMP-1", "completed", 0, {QStringLiteral("Setpoint"), QStringLiteral("Level"), QStringLiteral("good")}},
        {"tags d1", "completed", 0, {QStringLiteral("Setpoint")}},
        {"alarms", "completed", 0, {QStringLiteral("no active alarms")}},
        {"tags", "failed", 2, {QStringLiteral("usage: tags")}},
        {"tags nothing", "failed", 1, {QStringLiteral("no such device: nothing")}},
        // Never a shell: anything that is not built in is simply unknown.
        {"rm -rf /", "failed", 127, {QStringLiteral("rm: command not found"), QStringLiteral("'help'")}},
        {"sh -c 'cat /etc/passwd'", "failed", 127, {QStringLiteral("sh: command not found")}},
        {"help; reboot", "failed", 127, {QStringLiteral("help;: command not found")}},
        {"$(reboot)", "failed", 127, {QStringLiteral("command not found")}},
    };
    for (const Case &c : cases) {
        const QJsonObject answer = run(*peer, QLatin1String(c.command));
        EXPECT_EQ(answer.value(QLatin1String("event")).toString(), QStringLiteral("terminal:result")) << c.command;
        EXPECT_EQ(answer.value(QLatin1String("status")).toString(), QLatin1String(c.status)) << c.command;
        // The default of -1 keeps a missing exit code from reading as 0, which would look like
        // success.
        EXPECT_EQ(answer.value(QLatin1String("exitCode")).toInt(-1), c.exitCode) << c.command;
        for (const QString &text : c.contains)
            EXPECT_TRUE(answer.value(QLatin1String("output")).toString().contains(text))
                << c.command << " lacks " << text.toStdString();
    }
}

// Input that never becomes a command gets terminal:error, which is separate from the
// terminal:result of a command that failed. A number has no text, so it counts as empty, and 2000
// characters exceed the limit of 1024.
TEST_F(TerminalServiceTest, BadCommandsGetATerminalError)
{
    auto peer = join(QStringLiteral("admin"));
    const std::vector<std::pair<QJsonValue, QString>> cases{
        {QStringLiteral("   "), QStringLiteral("Empty command")},
        {QJsonValue(42), QStringLiteral("Empty command")},
        {QString(2000, QLatin1Char('x')), QStringLiteral("Command too long (at most 1024 characters)")},
    };
    for (const auto &[command, message] : cases) {
        // Traces the length and type rather than the command itself, which would print 2000
        // characters on a failure.
        SCOPED_TRACE(::testing::Message() << "command of " << command.toVariant().toString().size()
                                          << " characters, type " << int(command.type()));
        const QJsonObject answer = run(*peer, command);
        EXPECT_EQ(answer.value(QLatin1String("event")).toString(), QStringLiteral("terminal:error"));
        EXPECT_EQ(answer.value(QLatin1String("message")).toString(), message);
    }
    // The session survives bad input.
    EXPECT_EQ(run(*peer, QStringLiteral("version")).value(QLatin1String("status")).toString(),
              QStringLiteral("completed"));
}

// The token is accepted at the handshake and expires afterwards. No clock advance is needed,
// because the check comes with the next command and not from a timer.
TEST_F(TerminalServiceTest, ATokenThatExpiresEndsTheSessionBeforeTheNextCommand)
{
    auto peer = join(QStringLiteral("admin"));
    verifier.expiredTokens.append(QStringLiteral("admin"));
    peer->texts.clear();
    // Sent directly instead of through run(), which returns only the last event, while here both
    // matter.
    engine.webSocketText(peer.get(), sioFrame(makeEventPacket(TERMINAL, QStringLiteral("terminal:execute"),
                                                              QJsonObject{{QStringLiteral("command"),
                                                                           QStringLiteral("devices")}})));
    // Compares the whole list: the reason, then the disconnect. A terminal:result anywhere would
    // mean that the command had still been carried out.
    EXPECT_EQ(receivedEvents(*peer), (QStringList{QStringLiteral("terminal:error {\"message\":\"token_expired\"}"),
                                                  QStringLiteral("DISCONNECT")}));
}

} // namespace
