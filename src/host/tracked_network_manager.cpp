/*
 * Pairs a begin() with an end() around each reply, so that the activity count follows the requests
 * in flight.
 */
#include "host/tracked_network_manager.h"

#include "api/endpoint/network_activity.h"

#include <QNetworkReply>
#include <QPointer>

namespace velmora {

TrackedNetworkManager::TrackedNetworkManager(NetworkActivity &activity, QObject *parent) :
    QNetworkAccessManager(parent),
    m_activity(activity)
{
}

QNetworkReply *TrackedNetworkManager::createRequest(Operation op, const QNetworkRequest &request,
                                                    QIODevice *outgoingData)
{
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoingData);
    m_activity.begin();
    // Exactly one end() per reply: on finishing, or when it is deleted unfinished.
    auto ended = std::make_shared<bool>(false);
    // Each connection below holds its own copy of this lambda, so the flag sits behind a shared
    // pointer. A reply that finishes and is then deleted fires both, and the second call returns
    // early.
    const auto end = [this, ended] {
        if (*ended)
            return;
        *ended = true;
        m_activity.end();
    };
    connect(reply, &QNetworkReply::finished, this, end);
    connect(reply, &QObject::destroyed, this, end);
    return reply;
}

} // namespace velmora
