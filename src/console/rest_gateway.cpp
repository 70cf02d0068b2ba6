/*
 * Turns the outcome of an API call into a RestReply that console code can read without knowing the
 * transport. ApiRestGateway::call fills either the body or the error fields and hands the reply to
 * the callback. The helpers even out differences in reply shape, such as wrapped lists and numeric
 * ids.
 */
#include "console/rest_gateway.h"

#include "api/net/api_client.h"
#include "api/rest/api_operations.h"

namespace velmora {

QJsonValue RestReply::data() const
{
    // Tests for the member, not its value: {"data": null} gives null, while a body without data is
    // returned whole.
    const QJsonObject o = body.toObject();
    return o.contains(QStringLiteral("data")) ? o.value(QStringLiteral("data")) : body;
}

namespace {

// Details arrive as a list of {field, message} or as a map from field to message.
QJsonArray detailsOf(const QJsonValue &details)
{
    if (details.isArray())
        return details.toArray();
    QJsonArray list;
    // A map {"name": "required"} becomes [{field: "name", message: "required"}]. Anything that is
    // neither list nor map gives an empty list.
    const QJsonObject map = details.toObject();
    for (auto it = map.begin(); it != map.end(); ++it)
        list.append(QJsonObject{{QStringLiteral("field"), it.key()}, {QStringLiteral("message"), it->toString()}});
    return list;
}

} // namespace

void ApiRestGateway::call(OperationId operation, const OperationArgs &args, QObject *context, Done done)
{
    ApiOperations(m_client).call(operation, args)->then(context, [done = std::move(done)](const ApiOutcome &o) {
        RestReply reply;
        reply.ok = o.ok;
        if (o.ok) {
            reply.body = o.response.body;
            reply.raw = o.response.raw;
        } else {
            const QJsonObject error = o.error.body.toObject();
            const QString fromServer = error.value(QStringLiteral("message")).toString();
            // The server's message wins; the client's text covers failures whose body has none.
            reply.message = fromServer.isEmpty() ? o.error.message : fromServer;
            reply.code = o.error.code;
            reply.details = detailsOf(error.value(QStringLiteral("details")));
            reply.handled = o.error.handled;
            // True for a transport failure only, so an error answered by the server does not count
            // as offline.
            reply.offline = o.error.transport != TransportFailure::None;
        }
        done(reply);
    });
}

QString RestReply::messageWithDetails() const
{
    // The main message is the first line even when empty; details without text are skipped.
    QStringList lines{message};
    for (const QJsonValue &d : details) {
        const QString text = d.isString() ? d.toString() : d.toObject().value(QStringLiteral("message")).toString();
        if (!text.isEmpty())
            lines.append(QStringLiteral("• ") + text);
    }
    return lines.join(u'\n');
}

namespace rest {

QJsonArray listOf(const QJsonValue &body)
{
    const QJsonObject o = body.toObject();
    const QJsonValue data = o.contains(QStringLiteral("data")) ? o.value(QStringLiteral("data")) : body;
    if (data.isArray())
        return data.toArray();
    // The first name that holds an array wins, so {"data": {"items": [..]}} gives the items. When
    // none matches, the result is an empty array.
    for (const char *name : {"list", "items", "records", "rows", "devices", "templates", "groups"}) {
        const QJsonValue v = data.toObject().value(QLatin1String(name));
        if (v.isArray())
            return v.toArray();
    }
    return {};
}

QString text(const QJsonValue &value)
{
    // toString gives an empty string for a number, so numbers are formatted here. 17 digits print
    // whole ids up to 2^53 exactly, without an exponent: 42 becomes "42".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

void addQuery(OperationArgs &args, const QString &name, const QString &value)
{
    // Leaves the parameter out instead of sending it empty, so callers can pass optional values
    // unchecked.
    if (!value.isEmpty())
        args.query.append({name, value});
}

} // namespace rest

} // namespace velmora
