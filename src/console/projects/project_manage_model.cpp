/*
 * Turns loosely shaped server JSON into the values the management view shows, and builds the
 * arguments of its export and import requests. The functions keep no state between calls, so they
 * can be used in whatever order the replies arrive. Missing or mistyped members mostly become
 * empty text or empty lists instead of errors, and the view decides how to show those.
 */
#include "console/projects/project_manage_model.h"

#include "console/rest_gateway.h"
#include "core/i18n/message_catalog.h"

namespace velmora::project_manage {

namespace {

// Accepts lists whose entries are plain strings or objects with a `message`, mixed freely. A value
// that is no array gives an empty list, so a missing member needs no check by the caller.
QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray())
        list.append(v.isString() ? v.toString() : rest::text(v.toObject().value(QStringLiteral("message"))));
    return list;
}

const char *labelKeyOf(const QString &key)
{
    static const QHash<QString, const char *> labels{
        {QStringLiteral("projectinfo"), "system.projectManage.resourceProjectinfo"},
        {QStringLiteral("dbDir"), "system.projectManage.resourceDbDir"},
        {QStringLiteral("rtdbDir"), "system.projectManage.resourceRtdbDir"},
        {QStringLiteral("pagesDir"), "system.projectManage.resourcePagesDir"},
        {QStringLiteral("templateDir"), "system.projectManage.resourceTemplateDir"},
        {QStringLiteral("systemDb"), "system.projectManage.resourceSystemDb"},
        {QStringLiteral("eventDb"), "system.projectManage.resourceEventDb"},
    };
    // An unknown key gives "", which leaves Resource::labelKey empty and makes the view show the
    // raw key.
    return labels.value(key, "");
}

} // namespace

QJsonObject manageRecord(const QJsonValue &data)
{
    QJsonObject record = data.toObject();
    const QJsonObject nested = record.value(QStringLiteral("project")).toObject();
    record.remove(QStringLiteral("project"));
    for (auto it = nested.begin(); it != nested.end(); ++it) {
        // On a clash the outer member wins: {"dbMode":"a","project":{"dbMode":"b","name":"n"}}
        // becomes {"dbMode":"a","name":"n"}.
        if (!record.contains(it.key()))
            record.insert(it.key(), it.value());
    }
    return record;
}

Diagnosis Diagnosis::fromData(const QJsonValue &data)
{
    const QJsonObject o = data.toObject();
    Diagnosis d;
    d.health = o.value(QStringLiteral("health")).toString();
    // The boolean `healthy` counts only when there is no `health` text. With neither, health stays
    // empty and statusMark answers "❌".
    if (d.health.isEmpty() && o.value(QStringLiteral("healthy")).isBool())
        d.health = o.value(QStringLiteral("healthy")).toBool() ? QStringLiteral("healthy") : QStringLiteral("unhealthy");
    d.dbMode = o.value(QStringLiteral("dbMode")).toString();
    const QJsonObject resources = o.value(QStringLiteral("resources")).toObject();
    for (auto it = resources.begin(); it != resources.end(); ++it)
        d.resources.append({it.key(), QLatin1String(labelKeyOf(it.key())),
                            it->toObject().value(QStringLiteral("status")).toString()});
    d.issues = strings(o.value(QStringLiteral("issues")));
    return d;
}

RepairResult RepairResult::fromData(const QJsonValue &data)
{
    const QJsonObject o = data.toObject();
    // Positional initialisation: the order here must match the declaration order initialized,
    // skipped, warnings.
    return {strings(o.value(QStringLiteral("initialized"))), strings(o.value(QStringLiteral("skipped"))),
            strings(o.value(QStringLiteral("warnings")))};
}

QString statusMark(const QString &status)
{
    if (status == QLatin1String("ok") || status == QLatin1String("healthy"))
        return QStringLiteral("✅");
    if (status == QLatin1String("empty") || status == QLatin1String("degraded"))
        return QStringLiteral("⚠️");
    return QStringLiteral("❌");
}

QString userLabel(const QJsonValue &userId, const QJsonArray &users)
{
    const QString id = rest::text(userId);
    if (id.isEmpty())
        return QStringLiteral("—");
    for (const QJsonValue &u : users) {
        const QJsonObject user = u.toObject();
        if (rest::text(user.value(QStringLiteral("id"))) != id)
            continue;
        // A matching user with both names empty falls out of this loop, and the id is returned in
        // the end, as for an id that is not in the list.
        for (const char *member : {"displayName", "username"}) {
            const QString label = user.value(QLatin1String(member)).toString();
            if (!label.isEmpty())
                return label;
        }
    }
    return id;
}

std::optional<OperationArgs> exportArgs(const QString &projectId, bool includePages, bool includeProjectDb)
{
    if (!includePages && !includeProjectDb)
        return std::nullopt;
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), projectId);
    // All three flags are sent as text, the switched-off ones too. Pages alone gives
    // includePages=true, includeProjectDb=false, includeRtdb=false.
    args.query = {{QStringLiteral("includePages"), flag(includePages)},
                  {QStringLiteral("includeProjectDb"), flag(includeProjectDb)},
                  {QStringLiteral("includeRtdb"), flag(false)}};
    args.silent = true;
    return args;
}

QString exportFileName(const QString &projectId, bool pagesOnly)
{
    return projectId + (pagesOnly ? QStringLiteral("_pages.zip") : QStringLiteral("_export.zip"));
}

OperationArgs importArgs(const QString &projectId, bool pagesOnly, const QByteArray &archive, const QString &fileName)
{
    OperationArgs args;
    // Only the pages import names the project in its path; the import of a whole project sends
    // just the archive and the overwrite flag.
    if (pagesOnly)
        args.path.insert(QStringLiteral("projectId"), projectId);
    args.query = {{QStringLiteral("overwrite"), QStringLiteral("true")}};
    args.parts.append({QStringLiteral("file"), archive, fileName, QStringLiteral("application/zip")});
    args.silent = true;
    return args;
}

QString importReport(const QJsonValue &data)
{
    const QJsonObject o = data.toObject();
    // With neither member there is nothing to report, and the empty answer tells the view to show
    // its success text alone.
    if (!o.contains(QStringLiteral("imported")) && !o.contains(QStringLiteral("skipped")))
        return {};
    const QStringList skipped = strings(o.value(QStringLiteral("skipped")));
    return MessageCatalog::instance().translate(
        QStringLiteral("system.projectManage.importReport"),
        {{QStringLiteral("imported"), rest::text(o.value(QStringLiteral("imported")))},
         {QStringLiteral("replaced"), QString::number(o.value(QStringLiteral("replaced")).toInt())},
         {QStringLiteral("skipped"), skipped.isEmpty() ? QStringLiteral("0") : skipped.join(QStringLiteral(", "))}});
}

} // namespace velmora::project_manage
