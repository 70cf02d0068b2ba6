/*
 * Keeps one copy of the default project id and shares it among callers. The first loadDefault()
 * sends the request, callers arriving meanwhile queue up, and later ones are answered from memory.
 * Writes update the copy after the server agrees, and defaultChanged() tells listeners.
 */
#include "console/projects/project_context.h"

#include "console/projects/project_store.h"
#include "console/rest_gateway.h"

namespace velmora {

ProjectContext::ProjectContext(std::unique_ptr<RestGateway> gateway, QObject *parent) :
    QObject(parent),
    m_gateway(std::move(gateway))
{
}

ProjectContext::~ProjectContext() = default;

void ProjectContext::loadDefault(QObject *receiver, Answer answer)
{
    // Answers before returning, so callers must be ready for the callback to run inside their own
    // call.
    if (m_loaded) {
        answer(m_defaultId);
        return;
    }
    m_waiting.emplace_back(receiver, std::move(answer));
    if (m_loading)
        return;
    m_loading = true;
    OperationArgs args;
    args.silent = true;
    m_gateway->call(api::projectApi::getDefaultProject, args, this, [this](const RestReply &reply) {
        m_loading = false;
        // Set after a failure too: the id is then empty and later callers get that answer without
        // a new request.
        m_loaded = true;
        m_defaultId = reply.ok ? rest::text(reply.data().toObject().value(QStringLiteral("projectId"))) : QString();
        // The queue is moved out first, so an answer that calls loadDefault() again cannot disturb
        // the loop. Receivers destroyed meanwhile have a null QPointer and are skipped.
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto &[receiver, answer] : waiting) {
            if (receiver)
                answer(m_defaultId);
        }
        emit defaultChanged(m_defaultId);
    });
}

void ProjectContext::write(bool set, const QString &id, Done done)
{
    OperationArgs args;
    args.silent = true;
    if (set)
        args.json = QJsonObject{{QStringLiteral("projectId"), id}};
    const OperationId op = set ? api::projectApi::setDefaultProject : api::projectApi::clearDefaultProject;
    m_gateway->call(op, args, this, [this, set, id, done](const RestReply &reply) {
        // A refused write leaves the remembered id as it was and sends no signal.
        if (reply.ok) {
            m_defaultId = set ? id : QString();
            m_loaded = true;
            emit defaultChanged(m_defaultId);
        }
        if (done)
            done(reply.ok, reply.message);
    });
}

void ProjectContext::setDefaultProject(const QString &id, Done done)
{
    write(true, id, std::move(done));
}

void ProjectContext::clearDefaultProject(Done done)
{
    write(false, {}, std::move(done));
}

void ProjectContext::noteDefault(const QString &id)
{
    m_defaultId = id;
    m_loaded = true;
    emit defaultChanged(m_defaultId);
}

QString ProjectContext::resolvePreferredProjectId(const QList<QJsonObject> &projects) const
{
    if (m_defaultId.isEmpty())
        return {};
    for (const QJsonObject &p : projects) {
        if (project_record::id(p) == m_defaultId)
            return m_defaultId;
    }
    return {};
}

} // namespace velmora
