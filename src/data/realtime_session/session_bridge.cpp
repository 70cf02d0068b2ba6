/*
 * Connects the real-time layer to the REST client: device reads become GET requests whose outcome
 * is turned into a Result, and the store receives functions for its token and token refresh. Both
 * readers build a percent-encoded path, report a failed outcome through failureText and unwrap a
 * good one through payloadOf. The client is held by reference in the source and in the attached
 * functions, so it must outlive them.
 */
#include "data/realtime_session/session_bridge.h"

#include "api/net/api_call.h"
#include "api/net/api_client.h"
#include "api/net/token_holder.h"
#include "api/net/token_refresher.h"

#include <QPointer>

namespace velmora::realtime {

namespace {

// Readers take the envelope's `data` and fall back to the body.
QJsonValue payloadOf(const ApiOutcome &outcome)
{
    const QJsonValue body = outcome.response.body;
    const QJsonValue data = body.toObject().value(QLatin1String("data"));
    // A null `data` counts as missing: {"data": null} yields the whole body, {"data": []} yields
    // the empty array.
    return data.isUndefined() || data.isNull() ? body : data;
}

QString failureText(const ApiOutcome &outcome)
{
    return outcome.error.message.isEmpty() ? outcome.error.code : outcome.error.message;
}

} // namespace

ApiDeviceTagSource::ApiDeviceTagSource(ApiClient &api, QObject *context) : m_api(api), m_context(context) {}

void ApiDeviceTagSource::listDevices(const QString &projectId, int page, int pageSize, ListCallback callback)
{
    // Encoding keeps an id inside one path segment: "a/b" is sent as "a%2Fb".
    const QString path =
        QStringLiteral("/projects/%1/devices").arg(QString::fromUtf8(QUrl::toPercentEncoding(projectId)));
    m_api
        .get(path,
             {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("pageSize"), QString::number(pageSize)}})
        ->then(m_context, [callback](const ApiOutcome &outcome) {
            if (!outcome.ok) {
                callback(Result<QJsonArray>::failure(failureText(outcome)));
                return;
            }
            const QJsonValue data = payloadOf(outcome);
            // Takes a bare array or an object with `items`. Any other shape ends as an empty list
            // reported as a success, not as a failure.
            callback(data.isArray() ? data.toArray() : data.toObject().value(QLatin1String("items")).toArray());
        });
}

void ApiDeviceTagSource::getDevice(const QString &projectId, const QString &deviceId, DeviceCallback callback)
{
    // Both ids go into a single arg() call, which replaces the markers in one pass. With chained
    // calls, the "%2" inside an encoded project id such as "a%2Fb" would be taken for the second
    // marker.
    const QString path = QStringLiteral("/projects/%1/devices/%2")
                             .arg(QString::fromUtf8(QUrl::toPercentEncoding(projectId)),
                                  QString::fromUtf8(QUrl::toPercentEncoding(deviceId)));
    m_api.get(path)->then(m_context, [callback](const ApiOutcome &outcome) {
        if (!outcome.ok) {
            callback(Result<QJsonObject>::failure(failureText(outcome)));
            return;
        }
        callback(payloadOf(outcome).toObject());
    });
}

void attachSession(WsStore::Dependencies &deps, ApiClient &api, QObject *context)
{
    deps.token = [&api] { return api.tokens().getToken(); };
    deps.refreshToken = [&api, context = QPointer<QObject>(context)](std::function<void(bool)> done) {
        // The QPointer turns null once the context is destroyed. The caller still gets its answer,
        // a plain false, instead of waiting for a refresh that was never started.
        if (!context) {
            done(false);
            return;
        }
        api.refresher().refreshAccessToken()->then(context, [done](const ApiOutcome &outcome) { done(outcome.ok); });
    };
}

} // namespace velmora::realtime
