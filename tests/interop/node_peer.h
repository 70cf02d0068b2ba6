#pragma once

#include "core/base/qt_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

namespace velmora::interop {

inline QString interopDir()
{
    return QStringLiteral(VELMORA_INTEROP_DIR);
}

inline bool nodePackagesInstalled()
{
    return QFileInfo::exists(interopDir() + QStringLiteral("/node_modules/socket.io/package.json"))
           && QFileInfo::exists(interopDir() + QStringLiteral("/node_modules/socket.io-client/package.json"));
}

// Waits for real I/O with another process; the deadline only guards against a
// hang. It sleeps in the event loop between events (a timed processEvents()
// would spin, and the ingest benchmark would count the spinning as our CPU).
template<typename Pred>
bool waitFor(Pred pred, int guardMs = 15000)
{
    QDeadlineTimer deadline(guardMs);
    QTimer wakeAtDeadline;
    wakeAtDeadline.setSingleShot(true);
    wakeAtDeadline.start(guardMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A Node.js script from tests/interop that prints {"port": N} (or other JSON
// lines) and exits when its standard input closes.
class NodePeer
{
public:
    NodePeer() = default;
    ~NodePeer() { stop(); }

    // Starts the script; its output is read with readLine().
    bool startRaw(const QString &script, const QStringList &args)
    {
        m_process = std::make_unique<QProcess>();
        m_process->setWorkingDirectory(interopDir());
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        m_process->start(QStringLiteral("node"), QStringList{interopDir() + QLatin1Char('/') + script} + args);
        return m_process->waitForStarted(10000);
    }

    // Starts a server script and reads the port it announces.
    bool start(const QString &script, const QStringList &args)
    {
        if (!startRaw(script, args))
            return false;
        const auto line = readLine();
        m_port = line.value(QLatin1String("port")).toInt();
        return m_port > 0;
    }

    QJsonObject readLine(int guardMs = 30000)
    {
        if (!waitFor([this] { return m_process->canReadLine() || m_process->state() == QProcess::NotRunning; },
                     guardMs))
            return {};
        return QJsonDocument::fromJson(m_process->readLine()).object();
    }

    void kill()
    {
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(3000))
            kill();
        m_process.reset();
    }

    int port() const { return m_port; }
    QProcess *process() { return m_process.get(); }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// Real timers with every delay shortened: back-off and heartbeats run in
// milliseconds, without changing what the code under test computes.
class CompressedClock final : public Clock
{
public:
    explicit CompressedClock(int divisor) : m_divisor(divisor) {}
    qint64 nowMs() const override { return m_real.nowMs(); }
    qint64 monotonicNs() const override { return m_real.monotonicNs(); }
    void cancel(TimerId id) override { m_real.cancel(id); }
    double random() override { return m_real.random(); }

    std::vector<qint64> requested;

protected:
    TimerId scheduleAfter(qint64 delayMs, std::function<void()> callback) override
    {
        requested.push_back(delayMs);
        return m_real.schedule(delayMs / m_divisor, std::move(callback));
    }

private:
    QtClock m_real;
    int m_divisor;
};

} // namespace velmora::interop
