/*
 * Fetches the overview figures and the latest alarms in two independent request chains. load()
 * asks for the figures and the project list; the list reply leads to loadRecent(), which requests
 * alarms per project and merges them into one short list. Each started load raises m_generation,
 * and the callbacks compare their captured number with it, so replies from an earlier load are
 * dropped.
 */
#include "console/overview_loader.h"

#include "core/base/clock.h"

#include <QJsonArray>

#include <memory>

namespace velmora {

namespace {

// Replies come as {data: ...} or bare.
QJsonValue payload(const QJsonValue &body)
{
    // toObject() of an array or scalar is empty, so a bare list is returned unchanged.
    const QJsonObject o = body.toObject();
    return o.contains(QStringLiteral("data")) ? o.value(QStringLiteral("data")) : body;
}

// A list reply: the array itself or the first list member of an object.
QJsonArray listOf(const QJsonValue &body)
{
    const QJsonValue data = payload(body);
    if (data.isArray())
        return data.toArray();
    for (const char *name : {"list", "items", "records", "rows"}) {
        const QJsonValue v = data.toObject().value(QLatin1String(name));
        if (v.isArray())
            return v.toArray();
    }
    return {};
}

} // namespace

OverviewLoader::OverviewLoader(OverviewSource &source, const Clock &clock, QObject *parent) :
    QObject(parent),
    m_source(source),
    m_clock(clock)
{
}

bool OverviewLoader::load(bool force)
{
    const qint64 now = m_clock.nowMs();
    // The last test reloads when the clock has moved back before the stamp; without it the
    // negative age would count as fresh.
    if (!force && m_loadedAt && now - *m_loadedAt < CACHE_TTL_MS && now >= *m_loadedAt)
        return false;
    // Stamped at the start, so another unforced call soon after does not load again while the
    // replies are pending.
    m_loadedAt = now;
    const quint64 generation = ++m_generation;
    m_source.getOverview(this, [this, generation](const OverviewSource::Reply &reply) {
        if (generation != m_generation || !reply.ok)
            return;
        const QJsonValue data = payload(reply.body);
        if (!data.isObject())
            return;
        m_figures = OverviewFigures::fromJson(data.toObject());
        emit changed();
    });
    m_source.listProjects(1, PROJECT_LIMIT, this, [this, generation](const OverviewSource::Reply &reply) {
        if (generation == m_generation && reply.ok)
            loadRecent(generation, reply.body);
    });
    return true;
}

void OverviewLoader::loadRecent(quint64 generation, const QJsonValue &projectsReply)
{
    struct Gather
    {
        std::size_t pending = 0;
        std::vector<AlarmActivity> records;
    };
    const QJsonArray projects = listOf(projectsReply);
    auto gather = std::make_shared<Gather>();
    // The full count is set before the loop, because finish() runs at once for a project without
    // id; counting up on the way could reach zero early and publish a partial list.
    gather->pending = std::size_t(projects.size());
    if (gather->pending == 0) {
        m_recent.clear();
        emit changed();
        return;
    }
    for (const QJsonValue &p : projects) {
        const QJsonObject project = p.toObject();
        const QJsonValue idValue = project.value(QStringLiteral("id"));
        const QString id = idValue.isDouble() ? QString::number(idValue.toDouble(), 'g', 17) : idValue.toString();
        const QString name = project.value(QStringLiteral("name")).toString();
        auto finish = [this, generation, gather, name](const OverviewSource::Reply &reply) {
            // A failing project contributes nothing.
            if (reply.ok) {
                for (const QJsonValue &r : listOf(reply.body))
                    gather->records.push_back(AlarmActivity::fromJson(r.toObject(), name));
            }
            // The count goes down on failures too, so one failed project does not hold back the
            // rest; with 3 projects, the third reply publishes.
            if (--gather->pending > 0 || generation != m_generation)
                return;
            m_recent = overview_format::newest(std::move(gather->records), RECENT_LIMIT);
            emit changed();
        };
        if (id.isEmpty())
            finish({});
        else
            m_source.latestAlarms(id, ALARMS_PER_PROJECT, this, finish);
    }
}

} // namespace velmora
