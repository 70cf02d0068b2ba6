#pragma once

#include "api/net/api_call.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

class Clock;

// Sends one request over QNetworkAccessManager and settles with the raw
// outcome: the HTTP reply, or how the transport failed. No session logic.
class HttpTransport : public QObject
{
    Q_OBJECT
public:
    HttpTransport(QNetworkAccessManager *network, Clock &clock, QObject *parent = nullptr);

    ApiCallPtr send(const QUrl &url, const ApiRequest &request);

    QNetworkAccessManager *network() const { return m_network; }

private:
    void finish(QNetworkReply *reply, const ApiRequest &request, const ApiCallPtr &call, bool timedOut);

    QNetworkAccessManager *m_network;
    Clock &m_clock;
};

// Maps a QNetworkReply::NetworkError of a reply without HTTP status to the failure kind.
TransportFailure classifyTransportError(int networkError);

} // namespace velmora
