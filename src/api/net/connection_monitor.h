#pragma once

#include "api/net/api_call.h"
#include "core/base/clock.h"

#include <QObject>

namespace velmora {

// Tracks whether the server answers. Offline: probes the health address at
// once and every POLL_INTERVAL; a successful probe moves to recovering (the
// queue is flushed), then to online after the recovering period.
class ConnectionMonitor : public QObject
{
    Q_OBJECT
public:
    enum class Status { Online, Offline, Recovering };
    Q_ENUM(Status)

    static constexpr int POLL_INTERVAL = 5000;
    static constexpr int PROBE_TIMEOUT = 3000;
    static constexpr int RECOVERING_PERIOD = 1000;

    // `probe` sends one health request; success means the server answered 2xx.
    using Probe = std::function<ApiCallPtr()>;

    ConnectionMonitor(Clock &clock, Probe probe, QObject *parent = nullptr);
    ~ConnectionMonitor() override;

    Status getStatus() const { return m_status; }
    bool isOffline() const { return m_status == Status::Offline; }
    qint64 lastOfflineAt() const { return m_lastOfflineAt; }
    bool isProbing() const { return m_probeCall != nullptr; }
    void markOffline();
    void markOnline();
    void destroy();

    static QString statusName(Status status);

signals:
    void statusChanged(velmora::ConnectionMonitor::Status status);
    void recovered();

private:
    void setStatus(Status status);
    void runProbe();
    void schedulePoll();
    void stopPolling();
    void onProbeResult(bool ok);

    Clock &m_clock;
    Probe m_probe;
    Status m_status = Status::Online;
    qint64 m_lastOfflineAt = 0;
    Clock::TimerId m_pollTimer = 0;
    Clock::TimerId m_recoverTimer = 0;
    ApiCallPtr m_probeCall;
    bool m_destroyed = false;
};

} // namespace velmora
