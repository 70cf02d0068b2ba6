#pragma once

#include "scada-server/core/auth/access_verifier.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

namespace velmora {
class Clock;
}

namespace velmora::server::realtime {

class RealtimeService;

// What a terminal command answers ("terminal:result").
struct TerminalResult
{
    QString output;
    QString status; // "completed" or "failed"
    int exitCode = 0;
};

// The web terminal's commands: a fixed set of read-only views of this server,
// written in C++. Nothing here starts a shell or any other program, whatever
// the command line says.
class TerminalCommands
{
public:
    static constexpr int EXIT_USAGE = 2;
    static constexpr int EXIT_NOT_FOUND = 127;

    TerminalCommands(const RealtimeService &live, const velmora::Clock &clock, QString version);

    TerminalResult execute(const QString &commandLine, const AccessIdentity &who) const;
    QStringList names() const;

private:
    struct Command
    {
        QString usage;
        QString summary;
        std::function<TerminalResult(const QStringList &args, const AccessIdentity &who)> run;
    };
    void add(const QString &name, QString usage, QString summary, decltype(Command::run) run);

    TerminalResult help() const;
    TerminalResult status() const;
    TerminalResult devices() const;
    TerminalResult tags(const QStringList &args) const;
    TerminalResult alarms() const;
    QString uptime() const;

    const RealtimeService &m_live;
    const velmora::Clock &m_clock;
    QString m_version;
    qint64 m_startedMs;
    std::map<QString, Command> m_commands;
};

} // namespace velmora::server::realtime
