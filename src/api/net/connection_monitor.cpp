/*
 * Tracks whether the server can be reached, using a small state machine driven by reported
 * failures, successes and its own probes. Going offline starts polling; a good probe moves to
 * Recovering and emits recovered(), and Online follows once RECOVERING_PERIOD passes without a
 * failed probe. markOnline() skips that wait and stops the polling. Timers and the outstanding
 * probe are shared state, and zero or null means that none is active.
 */
#include "api/net/connection_monitor.h"

namespace velmora {

ConnectionMonitor::ConnectionMonitor(Clock &clock, Probe probe, QObject *parent) :
    QObject(parent),
    m_clock(clock),
    m_probe(std::move(probe))
{
}

ConnectionMonitor::~ConnectionMonitor()
{
    destroy();
}

QString ConnectionMonitor::statusName(Status status)
{
    switch (status) {
    case Status::Online:
        return QStringLiteral("online");
    case Status::Offline:
        return QStringLiteral("offline");
    case Status::Recovering:
        return QStringLiteral("recovering");
    }
    return {};
}

void ConnectionMonitor::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    if (status == Status::Offline)
        m_lastOfflineAt = m_clock.nowMs();
    emit statusChanged(status);
}

void ConnectionMonitor::markOffline()
{
    if (m_destroyed || m_status == Status::Offline)
        return;
    // A pending recovery timer belongs to the state being left, so it is cancelled before going
    // offline.
    if (m_recoverTimer) {
        m_clock.cancel(m_recoverTimer);
        m_recoverTimer = 0;
    }
    setStatus(Status::Offline);
    // With a poll scheduled or a probe still out, checking is already under way and a second chain
    // is not started.
    if (!m_pollTimer && !m_probeCall)
        runProbe();
}

void ConnectionMonitor::markOnline()
{
    if (m_destroyed || m_status == Status::Online)
        return;
    stopPolling();
    setStatus(Status::Online);
}

void ConnectionMonitor::destroy()
{
    // Set first so that nothing triggered by the cancellation can start polling again. Calling
    // this twice is harmless, as happens when an owner calls it before the destructor does.
    m_destroyed = true;
    stopPolling();
}

void ConnectionMonitor::stopPolling()
{
    if (m_pollTimer)
        m_clock.cancel(m_pollTimer);
    if (m_recoverTimer)
        m_clock.cancel(m_recoverTimer);
    m_pollTimer = m_recoverTimer = 0;
    // Emptied before cancelling because cancel() can run the probe's callback at once, and that
    // callback resets the same member.
    if (auto probe = std::move(m_probeCall))
        probe->cancel();
    m_probeCall.reset();
}

void ConnectionMonitor::schedulePoll()
{
    if (m_destroyed || m_pollTimer)
        return;
    m_pollTimer = m_clock.schedule(POLL_INTERVAL, this, [this] {
        m_pollTimer = 0;
        runProbe();
    });
}

void ConnectionMonitor::runProbe()
{
    if (m_destroyed || m_status == Status::Online)
        return;
    // The next poll is scheduled before probing, so checks continue whether this probe fails,
    // hangs or is skipped because the previous one is still out.
    schedulePoll();
    if (m_probeCall)
        return; // the previous probe is still out
    ApiCallPtr probe = m_probe();
    // Stored before then(), which runs the callback immediately for a settled call; storing it
    // afterwards would leave a finished probe blocking later ones.
    m_probeCall = probe;
    probe->then(this, [this](const ApiOutcome &outcome) {
        const bool ok = outcome.ok;
        const bool cancelled = outcome.error.transport == TransportFailure::Cancelled;
        m_probeCall.reset();
        // A cancelled probe says nothing about the server and must not count as a failure.
        if (!cancelled)
            onProbeResult(ok);
    });
}

void ConnectionMonitor::onProbeResult(bool ok)
{
    if (m_destroyed)
        return;
    // A failure during Recovering returns to Offline; when already Offline it changes nothing, as
    // the next poll is already scheduled.
    if (!ok) {
        if (m_status == Status::Recovering) {
            if (m_recoverTimer)
                m_clock.cancel(m_recoverTimer);
            m_recoverTimer = 0;
            setStatus(Status::Offline);
        }
        return;
    }
    // Further good probes during Recovering neither restart the waiting period nor emit
    // recovered() again.
    if (m_status != Status::Offline)
        return;
    setStatus(Status::Recovering);
    m_recoverTimer = m_clock.schedule(RECOVERING_PERIOD, this, [this] {
        m_recoverTimer = 0;
        if (m_status == Status::Recovering) {
            stopPolling();
            setStatus(Status::Online);
        }
    });
    // Emitted last, when the state and timer are in place, because a listener may send requests at
    // once and their results can call back into markOnline() or markOffline().
    emit recovered();
}

} // namespace velmora
