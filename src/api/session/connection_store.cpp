/*
 * Copies status and queue size from the client at construction, then follows the monitor's and the
 * queue's signals, raising changed after each copy.
 */
#include "api/session/connection_store.h"

#include "api/net/api_client.h"
#include "api/net/request_queue.h"

namespace velmora {

ConnectionStore::ConnectionStore(ApiClient &client, QObject *parent) : QObject(parent)
{
    ConnectionMonitor &monitor = client.monitor();
    m_status = monitor.getStatus();
    m_pending = client.queue().size();
    connect(&monitor, &ConnectionMonitor::statusChanged, this, [this, &monitor](ConnectionMonitor::Status s) {
        m_status = s;
        // Read from the monitor, since the signal carries just the status.
        m_lastOfflineAt = monitor.lastOfflineAt();
        emit changed();
    });
    connect(&client.queue(), &RequestQueue::sizeChanged, this, [this](int size) {
        m_pending = size;
        emit changed();
    });
}

} // namespace velmora
