/*
 * Holds the last seen connection status, offline time and parked-request count, so that widgets
 * can read them at any moment and redraw on one signal, changed, without touching the client.
 */
#pragma once

#include "api/net/connection_monitor.h"

#include <QObject>

namespace velmora {

class ApiClient;

// Mirror of the connection state for the interface (store id "connection").
class ConnectionStore : public QObject
{
    Q_OBJECT
public:
    static inline const QString STORE_ID = QStringLiteral("connection");

    explicit ConnectionStore(ApiClient &client, QObject *parent = nullptr);

    ConnectionMonitor::Status status() const { return m_status; }
    QString statusName() const { return ConnectionMonitor::statusName(m_status); }
    qint64 lastOfflineAt() const { return m_lastOfflineAt; }
    int pendingRequests() const { return m_pending; }
    bool isOffline() const { return m_status == ConnectionMonitor::Status::Offline; }
    bool isRecovering() const { return m_status == ConnectionMonitor::Status::Recovering; }
    bool hasPending() const { return m_pending > 0; }

signals:
    void changed();

private:
    ConnectionMonitor::Status m_status = ConnectionMonitor::Status::Online;
    // Stays 0 until a statusChanged arrives, when the handler copies the monitor's value.
    qint64 m_lastOfflineAt = 0;
    int m_pending = 0;
};

} // namespace velmora
