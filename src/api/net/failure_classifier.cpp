/*
 * Turns a failed request into one decision: park it for a later replay, or reject it with or
 * without a text to show. Transport failures are judged first and the HTTP status after them, from
 * high to low, so later branches can rely on the earlier ones not matching. Where the server's own
 * wording is wanted, extractErrorMessage digs it out of the reply body.
 */
#include "api/net/failure_classifier.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora {

QString extractErrorMessage(const QJsonValue &body, const MessageResolver &resolve)
{
    const QString unknown = resolve(QStringLiteral("error.unknown"));
    if (!body.isObject())
        return unknown;
    const QJsonObject o = body.toObject();
    const QString key = session_messages::keyForErrorCode(o.value(u"code").toString());
    if (!key.isEmpty())
        return resolve(key);
    // An element that is not an object or has no string message reads as empty and is skipped, so
    // [{}, {"message": "Too long"}] yields "Too long".
    for (const QJsonValue &d : o.value(u"details").toArray()) {
        const QString m = d.toObject().value(u"message").toString();
        if (!m.isEmpty())
            return m;
    }
    const QString m = o.value(u"message").toString();
    return m.isEmpty() ? unknown : m;
}

static FailureDecision reject(const QString &key = {}, const QString &text = {})
{
    FailureDecision d;
    d.messageKey = key;
    d.messageText = text;
    return d;
}

FailureDecision classifyFailure(const ApiError &error, const MessageResolver &resolve)
{
    const RequestOptions &opt = error.request.options;
    const bool write = error.request.isWrite();
    const bool parkable = !opt.noRetry && !opt.controlWrite;

    const bool notReached = error.transport == TransportFailure::NotReached;
    const bool dropped = error.transport == TransportFailure::DroppedAfterSend;
    if (notReached || dropped) {
        FailureDecision d;
        // Stays set on each return below, including those that report the failure instead of
        // parking it.
        d.markOffline = true;
        // A write that may have reached the server is reported: replaying it could apply it twice.
        if (dropped && write) {
            d.messageKey = opt.noRetry || opt.controlWrite ? QStringLiteral("error.network")
                                                           : QStringLiteral("error.writeOutcomeUnknown");
            return d;
        }
        if (opt.controlWrite) {
            d.messageKey = QStringLiteral("error.controlWriteOffline");
            return d;
        }
        // Control writes have already returned, so only noRetry requests stop here.
        if (!parkable) {
            d.messageKey = QStringLiteral("error.network");
            return d;
        }
        d.action = FailureDecision::Action::Park;
        return d;
    }
    if (error.transport == TransportFailure::TimedOut)
        return reject(write ? QStringLiteral("error.writeOutcomeUnknown") : QStringLiteral("error.timeout"));
    if (error.transport == TransportFailure::Cancelled)
        return reject();

    const int status = error.status;
    if (status >= 500) {
        if (opt.silent)
            return reject();
        // A 503 gets a fixed text and its body is ignored, while a 500 shows what the body says.
        if (status == 502 || status == 503 || status == 504)
            return reject(QStringLiteral("error.serverUnreachable"));
        return reject({}, extractErrorMessage(error.body, resolve));
    }
    // Must come before the 4xx branch, which would show the body's message; this decision carries
    // no text.
    if (status == 401)
        return reject();
    if (status >= 400) {
        if (opt.silent)
            return reject();
        return reject({}, extractErrorMessage(error.body, resolve));
    }
    // Reached with a status below 400, such as an unfollowed 302, or with TransportFailure::Other
    // and status 0.
    return reject(QStringLiteral("error.unknown"));
}

} // namespace velmora
