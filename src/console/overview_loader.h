#pragma once

#include "console/overview_figures.h"

#include <QObject>

#include <functional>
#include <optional>

namespace velmora {

class Clock;

// The server requests the overview needs; the console answers them with its
// HTTP client, tests with canned replies.
class OverviewSource
{
public:
    struct Reply
    {
        bool ok = false;
        QJsonValue body;
    };
    using Done = std::function<void(const Reply &)>;

    virtual ~OverviewSource() = default;
    virtual void getOverview(QObject *context, Done done) = 0;
    virtual void listProjects(int page, int pageSize, QObject *context, Done done) = 0;
    virtual void latestAlarms(const QString &projectId, int limit, QObject *context, Done done) = 0;
};

// The overview's figures and recent activity, loaded at most once per
// 30 s unless forced. Failures keep what was shown.
class OverviewLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 CACHE_TTL_MS = 30000;
    static constexpr int PROJECT_LIMIT = 100;
    static constexpr int ALARMS_PER_PROJECT = 20;
    static constexpr std::size_t RECENT_LIMIT = 8;

    OverviewLoader(OverviewSource &source, const Clock &clock, QObject *parent = nullptr);

    // Answers whether a load started.
    bool load(bool force = false);

    const std::optional<OverviewFigures> &figures() const { return m_figures; }
    const std::vector<AlarmActivity> &recent() const { return m_recent; }

signals:
    void changed();

private:
    void loadRecent(quint64 generation, const QJsonValue &projectsReply);

    OverviewSource &m_source;
    const Clock &m_clock;
    std::optional<qint64> m_loadedAt;
    quint64 m_generation = 0;
    std::optional<OverviewFigures> m_figures;
    std::vector<AlarmActivity> m_recent;
};

} // namespace velmora
