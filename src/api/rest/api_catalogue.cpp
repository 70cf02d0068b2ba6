/*
 * Parses the JSON table of server operations into an indexed list and turns one entry plus the
 * caller's arguments into an ApiRequest. fromJson() rejects the whole table at the first bad or
 * duplicate operation, so a catalogue that exists has passed these checks. find() looks an entry
 * up by group and name, and buildRequest() then checks the arguments against it before a request
 * comes into being.
 */
#include "api/rest/api_catalogue.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

// Resource registration must happen outside any namespace.
static void initCatalogueResource()
{
    Q_INIT_RESOURCE(server_catalogue);
}

namespace velmora {

namespace {

// Matches a placeholder such as "{projectId}" and captures the name between the braces. Both
// pathParameters() and buildRequest() use it, so they agree on what a parameter is.
const QRegularExpression &parameterPattern()
{
    static const QRegularExpression re(QStringLiteral("\\{(\\w+)\\}"));
    return re;
}

QStringList strings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &s : v.toArray())
        out.append(s.toString());
    return out;
}

// Reads one table entry. Name, method and path are mandatory and checked; the other fields fall
// back to defaults when absent.
Result<CatalogueOperation> readOperation(const QString &group, const QJsonObject &o, int defaultTimeout)
{
    CatalogueOperation op;
    op.group = group;
    op.name = o.value(u"name").toString();
    op.method = o.value(u"method").toString().toUpper();
    op.path = o.value(u"path").toString();
    static const QStringList methods = {QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"),
                                        QStringLiteral("PATCH"), QStringLiteral("DELETE")};
    if (op.name.isEmpty() || !methods.contains(op.method) || !op.path.startsWith(u'/'))
        return Result<CatalogueOperation>::failure(QStringLiteral("bad operation in %1: %2").arg(group, op.name));
    op.encoded = strings(o.value(u"encoded"));
    op.query = strings(o.value(u"query"));
    // Alternatives are separated by "|": "json|multipart" gives two kinds, and a missing field
    // gives the single kind "none".
    op.bodyKinds = o.value(u"body").toString(QStringLiteral("none")).split(u'|');
    const QString reply = o.value(u"reply").toString(QStringLiteral("json"));
    op.reply = reply == u"binary" ? ReplyKind::Binary : reply == u"text" ? ReplyKind::Text : ReplyKind::Json;
    // The default applies when the field is missing or not an integer. An explicit 0 is kept,
    // because it means no time limit.
    op.timeoutMs = o.value(u"timeout").toInt(defaultTimeout);
    const QStringList options = strings(o.value(u"options"));
    op.silent = options.contains(QStringLiteral("_silent"));
    op.noRetry = options.contains(QStringLiteral("_noRetry"));
    op.controlWrite = o.value(u"controlWrite").toBool();
    return op;
}

} // namespace

QStringList CatalogueOperation::pathParameters() const
{
    QStringList out;
    auto it = parameterPattern().globalMatch(path);
    while (it.hasNext())
        out.append(it.next().captured(1));
    return out;
}

Result<ApiCatalogue> ApiCatalogue::fromJson(const QByteArray &json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return Result<ApiCatalogue>::failure(QStringLiteral("catalogue is not a JSON object: ") + err.errorString());
    const QJsonObject root = doc.object();
    const int defaultTimeout = root.value(u"defaultTimeoutMs").toInt(15000);
    const QJsonObject groups = root.value(u"groups").toObject();
    ApiCatalogue catalogue;
    for (auto g = groups.begin(); g != groups.end(); ++g) {
        catalogue.m_groupOrder.append(g.key());
        for (const QJsonValue &v : g.value().toArray()) {
            Result<CatalogueOperation> op = readOperation(g.key(), v.toObject(), defaultTimeout);
            if (!op)
                return Result<ApiCatalogue>::failure(op.error());
            const QString key = g.key() + u'.' + op.value().name;
            // The key includes the group, so two groups may use the same operation name, but one
            // group may not use it twice.
            if (catalogue.m_index.contains(key))
                return Result<ApiCatalogue>::failure(QStringLiteral("duplicate operation ") + key);
            // The size before the append is the position the operation is about to take, so these
            // two lines must keep their order.
            catalogue.m_index.insert(key, catalogue.m_operations.size());
            catalogue.m_operations.append(op.takeValue());
        }
    }
    return catalogue;
}

// The table is loaded once, on the first call, and the reference stays valid until static objects
// are destroyed at exit. A missing or invalid embedded table ends the process, since no operation
// could be called without it.
const ApiCatalogue &ApiCatalogue::builtIn()
{
    static const ApiCatalogue catalogue = [] {
        // Must come before the open, which finds the file only once the resource is registered.
        initCatalogueResource();
        QFile f(QStringLiteral(":/velmora/server/catalogue.json"));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("[ApiCatalogue] embedded catalogue missing");
        Result<ApiCatalogue> c = fromJson(f.readAll());
        if (!c)
            qFatal("[ApiCatalogue] %s", qPrintable(c.error()));
        return c.takeValue();
    }();
    return catalogue;
}

// Returns null for an unknown operation. The pointer refers into m_operations, so it is valid only
// as long as this catalogue lives.
const CatalogueOperation *ApiCatalogue::find(const QString &group, const QString &name) const
{
    const int i = m_index.value(group + u'.' + name, -1);
    return i < 0 ? nullptr : &m_operations[i];
}

Result<ApiRequest> ApiCatalogue::buildRequest(const CatalogueOperation &op, const OperationArgs &args)
{
    ApiRequest r;
    r.method = op.method;
    QString path;
    qsizetype last = 0;
    auto it = parameterPattern().globalMatch(op.path);
    while (it.hasNext()) {
        const auto m = it.next();
        // A missing parameter and an empty one are treated alike, as an empty segment would yield
        // a different address.
        const QString value = args.path.value(m.captured(1));
        if (value.isEmpty())
            return Result<ApiRequest>::failure(QStringLiteral("missing path parameter ") + m.captured(1));
        // Every segment from data is encoded: an id holding "/" or "?" must not change the address.
        path += op.path.mid(last, m.capturedStart() - last) + QString::fromLatin1(QUrl::toPercentEncoding(value));
        last = m.capturedEnd();
    }
    // Adds the text after the last placeholder. For "/a/{id}/b" and the id "x/1" the loop builds
    // "/a/x%2F1" and this line completes "/a/x%2F1/b"; a path without placeholders is copied
    // whole.
    r.path = path + op.path.mid(last);
    const bool anyQuery = op.query.contains(QStringLiteral("*"));
    for (const auto &q : args.query) {
        // Empty values are skipped before the name check, so callers can pass an optional field
        // unconditionally.
        if (q.second.isEmpty())
            continue;
        if (!anyQuery && !op.query.contains(q.first))
            return Result<ApiRequest>::failure(QStringLiteral("unknown query parameter ") + q.first);
        r.query.append(q);
    }
    // Parts take precedence: an operation accepting "json|multipart" goes out as multipart when
    // parts are given and as JSON otherwise. In the multipart case args.json is not used.
    if (!args.parts.isEmpty()) {
        if (!op.bodyKinds.contains(QStringLiteral("multipart")))
            return Result<ApiRequest>::failure(op.name + QStringLiteral(" takes no multipart body"));
        r.bodyKind = BodyKind::Multipart;
        r.parts = args.parts;
    } else if (op.bodyKinds.contains(QStringLiteral("json"))) {
        r.bodyKind = BodyKind::Json;
        // An operation with a JSON body sends {} when the caller gave none.
        r.json = args.json.isUndefined() || args.json.isNull() ? QJsonValue(QJsonObject()) : args.json;
    } else if (op.bodyKinds.contains(QStringLiteral("empty"))) {
        r.bodyKind = BodyKind::Empty;
    }
    r.replyKind = op.reply;
    r.timeoutMs = op.timeoutMs;
    r.options.silent = args.silent.value_or(op.silent);
    r.options.noRetry = op.noRetry;
    r.options.controlWrite = op.controlWrite;
    return r;
}

} // namespace velmora
