/*
 * Sends a script's fetch request through Qt's network manager and hands the outcome to a callback.
 * send copies the headers, chooses a redirect policy and starts the request; the reply's signals
 * then lead to a shared finish closure, which calls done once.
 */
#include "runtime/script/network_fetch_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace velmora {

// A manager passed in stays the caller's; without one, the transport creates and owns its own.
NetworkFetchTransport::NetworkFetchTransport(QNetworkAccessManager *network) :
    m_ownedNetwork(network ? nullptr : std::make_unique<QNetworkAccessManager>()),
    m_network(network ? network : m_ownedNetwork.get())
{
}

NetworkFetchTransport::~NetworkFetchTransport() = default;

void NetworkFetchTransport::send(const FetchRequest &request, std::function<void(Result<FetchResponse>)> done)
{
    QNetworkRequest networkRequest(request.url);
    bool carriesCredentials = false;
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it) {
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
        carriesCredentials |= it.key().compare(QLatin1StringView("Authorization"), Qt::CaseInsensitive) == 0;
    }
    // Redirects keep the raw headers, so a request with an Authorization header may only be
    // redirected within its origin; otherwise the credentials would travel to another host.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                carriesCredentials ? QNetworkRequest::SameOriginRedirectPolicy
                                                   : QNetworkRequest::NoLessSafeRedirectPolicy);
    networkRequest.setTransferTimeout(kTransferTimeoutMs);
    if (!request.body.isEmpty() && !request.headers.contains(QStringLiteral("Content-Type")))
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    QNetworkReply *reply = m_network->sendCustomRequest(networkRequest, request.method.toUtf8(), request.body);
    // Both signal handlers hold their own copy of finish, so the flag must be shared for either
    // copy to see that the other has already reported.
    auto finished = std::make_shared<bool>(false);
    auto finish = [reply, done, finished](Result<FetchResponse> result) {
        if (*finished)
            return;
        *finished = true;
        // finish runs inside one of the reply's own signals, so deleting the reply directly would
        // destroy the sender during its emission.
        reply->deleteLater();
        done(std::move(result));
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, finish](qint64 received, qint64) {
        if (received > kMaxResponseBytes) {
            reply->abort();
            finish(Result<FetchResponse>::failure(QStringLiteral("response too large")));
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, finish] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Status 0 means that no HTTP response arrived, as with a refused connection. A 404 also
        // sets an error on the reply, but its status is not 0, so it is delivered as a response.
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            finish(Result<FetchResponse>::failure(reply->errorString()));
            return;
        }
        // An HTTP error status still has a body the script may want to read.
        finish(FetchResponse{status, reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                             reply->read(kMaxResponseBytes)});
    });
}

} // namespace velmora
