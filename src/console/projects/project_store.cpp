/*
 * Keeps a local copy of the project list, the current project and the last diagnoses in step with
 * what the server answers. An operation builds its arguments, calls begin, sends the request
 * through the gateway, and in the reply handler updates the copies before calling finish. That
 * order matters because finish emits changed, and listeners then read the new state. The caller's
 * callback runs last, when the pending count and the error text are already settled.
 */
#include "console/projects/project_store.h"

#include "console/rest_gateway.h"
#include "core/i18n/message_catalog.h"

#include <QJsonArray>

namespace velmora {

namespace project_record {

QString id(const QJsonObject &project)
{
    // rest::text also accepts a numeric id, so 42 and "42" give the same key for lookups.
    const QString code = rest::text(project.value(QStringLiteral("projectId")));
    return code.isEmpty() ? rest::text(project.value(QStringLiteral("id"))) : code;
}

QString name(const QJsonObject &project)
{
    const QString name = project.value(QStringLiteral("projectName")).toString();
    return name.isEmpty() ? project.value(QStringLiteral("name")).toString() : name;
}

bool enabled(const QJsonObject &project)
{
    return project.value(QStringLiteral("enabled")).toBool(false);
}

bool hasImage(const QJsonObject &project)
{
    // The image may be a non-empty string or a plain true; failing both, the separate hasImage
    // flag decides.
    const QJsonValue image = project.value(QStringLiteral("image"));
    return (image.isString() && !image.toString().isEmpty()) || image.toBool()
           || project.value(QStringLiteral("hasImage")).toBool();
}

} // namespace project_record

namespace {

// Serves the calls on one existing project. Listing and creating have no projectId, so they build
// their arguments themselves.
OperationArgs forProject(const QString &id)
{
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), id);
    args.silent = true;
    return args;
}

QJsonObject objectOf(const RestReply &reply)
{
    return reply.data().toObject();
}

} // namespace

ProjectStore::ProjectStore(RestGateway &gateway, QObject *parent) : QObject(parent), m_gateway(gateway) {}

void ProjectStore::begin()
{
    // A count rather than a flag, so loading() stays true until the last of several overlapping
    // requests has ended. Each begin needs exactly one matching decrement.
    ++m_pending;
    m_error.clear();
    emit changed();
}

void ProjectStore::finish(const RestReply &reply, const char *fallbackKey)
{
    // Lowered before changed is emitted, so a listener that asks loading() gets the answer without
    // this request. A success leaves m_error alone, which keeps the failure of an overlapping
    // request readable.
    --m_pending;
    if (!reply.ok)
        m_error = reply.message.isEmpty() ? msg(QLatin1String(fallbackKey)) : reply.message;
    emit changed();
}

int ProjectStore::indexOf(const QString &id) const
{
    for (int i = 0; i < m_projects.size(); ++i) {
        if (project_record::id(m_projects[i]) == id)
            return i;
    }
    // Also the answer for a project that exists but is not on the loaded page, so callers must
    // test for it before indexing.
    return -1;
}

// With merge, the given members are laid over the old record: {id: 7, enabled: true} merged with
// {enabled: false} keeps id 7. Without it the record is replaced whole, and members missing from
// the new one are gone.
void ProjectStore::replaceEntry(const QString &id, const QJsonObject &project, bool merge)
{
    const auto apply = [&](QJsonObject &target) {
        if (!merge) {
            target = project;
            return;
        }
        for (auto it = project.begin(); it != project.end(); ++it)
            target.insert(it.key(), it.value());
    };
    if (const int i = indexOf(id); i >= 0)
        apply(m_projects[i]);
    // m_current is a separate copy, not a reference into the list, so it has to be updated as well
    // or the two would disagree.
    if (m_current && project_record::id(*m_current) == id)
        apply(*m_current);
}

void ProjectStore::fetchProjects(int page, int pageSize, std::optional<QString> keyword, bool includeDisabled)
{
    // No keyword keeps the remembered one, so moving to another page stays within the same search.
    if (keyword)
        m_keyword = keyword->trimmed();
    OperationArgs args;
    args.silent = true;
    args.query = {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("pageSize"), QString::number(pageSize)}};
    rest::addQuery(args, QStringLiteral("keyword"), m_keyword);
    if (includeDisabled)
        args.query.append({QStringLiteral("includeDisabled"), QStringLiteral("true")});
    // Taken before sending and captured by value. If the reply to request 4 comes in after request
    // 5 was sent, 4 no longer equals m_listGeneration and its projects are ignored.
    const quint64 generation = ++m_listGeneration;
    begin();
    m_gateway.call(api::projectApi::list, args, this, [this, generation](const RestReply &reply) {
        if (generation != m_listGeneration) {
            // A newer list request owns the list; only the pending count moves.
            --m_pending;
            // finish is bypassed here, so even a failed outdated request leaves the error text
            // untouched.
            emit changed();
            return;
        }
        m_offline = !reply.ok && reply.offline;
        m_projects.clear();
        // Back to defaults first: a failure or a reply without pagination then gives page 1 of 0,
        // and hasMore() is false.
        m_pagination = Pagination{};
        if (reply.ok) {
            for (const QJsonValue &p : rest::listOf(reply.body))
                m_projects.append(p.toObject());
            const QJsonObject pg = reply.body.toObject().value(QStringLiteral("pagination")).toObject();
            if (!pg.isEmpty()) {
                m_pagination.page = pg.value(QStringLiteral("page")).toInt(1);
                m_pagination.pageSize = pg.value(QStringLiteral("pageSize")).toInt(DEFAULT_PAGE_SIZE);
                // Read as a double because toInt would fall back to 0 for a total beyond the int
                // range.
                m_pagination.total = qint64(pg.value(QStringLiteral("total")).toDouble());
                m_pagination.totalPages = pg.value(QStringLiteral("totalPages")).toInt();
            }
        }
        finish(reply, "system.errors.fetchProjectListFailed");
    });
}

void ProjectStore::fetchProject(const QString &id, Done done)
{
    begin();
    m_gateway.call(api::projectApi::getById, forProject(id), this, [this, done](const RestReply &reply) {
        // A failed fetch leaves the previously loaded project in place, so callers have to go by
        // ok and not by currentProject() alone.
        if (reply.ok)
            m_current = objectOf(reply);
        finish(reply, "system.errors.fetchProjectFailed");
        if (done)
            done(reply.ok, reply.ok ? objectOf(reply) : QJsonObject(), m_error);
    });
}

// The callback is required here, unlike in fetchProject: calling an empty std::function throws.
void ProjectStore::createProject(const QJsonObject &data, Done done)
{
    OperationArgs args;
    args.silent = true;
    args.json = data;
    begin();
    m_gateway.call(api::projectApi::create, args, this, [this, done](const RestReply &reply) {
        const QJsonObject created = objectOf(reply);
        if (reply.ok) {
            // Put at the front without fetching again, so a full page of 20 holds 21 entries until
            // the next list request.
            m_projects.prepend(created);
            ++m_pagination.total;
        }
        finish(reply, "system.errors.createProjectFailed");
        done(reply.ok, created, m_error);
    });
}

void ProjectStore::updateProject(const QString &id, const QJsonObject &data, Done done)
{
    OperationArgs args = forProject(id);
    args.json = data;
    begin();
    m_gateway.call(api::projectApi::update, args, this, [this, id, done](const RestReply &reply) {
        QJsonObject updated = objectOf(reply);
        if (reply.ok) {
            // The id in the reply picks the entry to replace; the requested id stands in when the
            // reply carries none.
            const QString code = project_record::id(updated);
            replaceEntry(code.isEmpty() ? id : code, updated, false);
        }
        finish(reply, "system.errors.updateProjectFailed");
        done(reply.ok, updated, m_error);
    });
}

void ProjectStore::deleteProject(const QString &id, const DeleteOptions &options, Answer answer)
{
    OperationArgs args = forProject(id);
    if (options.confirm)
        args.query.append({QStringLiteral("confirm"), QStringLiteral("true")});
    // An empty id adds no parameter, so the server sees newDefaultProjectId only when a successor
    // was chosen.
    rest::addQuery(args, QStringLiteral("newDefaultProjectId"), options.newDefaultProjectId);
    if (options.clearDefault)
        args.query.append({QStringLiteral("clearDefault"), QStringLiteral("true")});
    begin();
    m_gateway.call(api::projectApi::delete_, args, this, [this, id, answer](const RestReply &reply) {
        if (reply.ok) {
            if (const int i = indexOf(id); i >= 0) {
                m_projects.removeAt(i);
                // The total can be 0 while entries are loaded, namely when the list reply had no
                // pagination. Removing one would then give -1, hence the lower bound.
                m_pagination.total = std::max<qint64>(0, m_pagination.total - 1);
            }
            if (m_current && project_record::id(*m_current) == id)
                m_current.reset();
        }
        finish(reply, "system.errors.deleteProjectFailed");
        // The reply is const, so a copy takes the fallback text. Its code and details pass through
        // unchanged, which lets the caller recognise a request for confirmation.
        RestReply answered = reply;
        if (!reply.ok && answered.message.isEmpty())
            answered.message = m_error;
        answer(answered);
    });
}

void ProjectStore::toggleProjectEnabled(const QString &id, bool enabled, Done done)
{
    OperationArgs args = forProject(id);
    args.json = QJsonObject{{QStringLiteral("enabled"), enabled}};
    begin();
    m_gateway.call(api::projectApi::update, args, this, [this, id, enabled, done](const RestReply &reply) {
        if (reply.ok) {
            QJsonObject merged = objectOf(reply);
            // A reply without the record still changed the state the user asked for.
            if (!merged.contains(QStringLiteral("enabled")))
                merged.insert(QStringLiteral("enabled"), enabled);
            // Merged because the reply may hold as little as the flag inserted above; replacing
            // would lose the name, the id and the rest of the record.
            replaceEntry(id, merged, true);
        }
        finish(reply, "system.errors.updateProjectFailed");
        // Looked up after the merge, so the caller gets the updated record. A project outside the
        // loaded list yields an empty object even when ok is true.
        const int i = indexOf(id);
        done(reply.ok, i >= 0 ? m_projects[i] : QJsonObject(), m_error);
    });
}

void ProjectStore::diagnoseProject(const QString &id, Answer done)
{
    begin();
    m_gateway.call(api::projectApi::diagnose, forProject(id), this, [this, id, done](const RestReply &reply) {
        // A failure overwrites the earlier diagnosis with null, so an old result is not shown as
        // current.
        m_diagnoses.insert(id, reply.ok ? reply.data() : QJsonValue());
        finish(reply, "system.projects.diagnoseFailed");
        done(reply);
    });
}

void ProjectStore::initProjectResources(const QString &id, const QStringList &keys, Answer done)
{
    OperationArgs args = forProject(id);
    QJsonObject body;
    // With no keys the body is an empty object without a resources member, which differs from
    // sending an empty list.
    if (!keys.isEmpty())
        body.insert(QStringLiteral("resources"), QJsonArray::fromStringList(keys));
    args.json = body;
    begin();
    m_gateway.call(api::projectApi::initResources, args, this, [this, done](const RestReply &reply) {
        finish(reply, "system.projects.repairFailed");
        // The reply is passed on as it came, so its message may be empty on failure; the fallback
        // text is then found in error().
        done(reply);
    });
}

} // namespace velmora
