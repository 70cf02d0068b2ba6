#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

namespace velmora {

class RestGateway;
struct RestReply;

// Members of a project record; the server may name some of them differently.
namespace project_record {
QString id(const QJsonObject &project);   // `projectId`, else `id`
QString name(const QJsonObject &project); // `projectName`, else `name`
bool enabled(const QJsonObject &project); // absent counts as disabled
bool hasImage(const QJsonObject &project);
} // namespace project_record

// The console's project list and the project being looked at (store id
// "project"). Each operation clears `error` first and sets it on failure.
class ProjectStore : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_PAGE_SIZE = 20;

    struct Pagination
    {
        int page = 1;
        int pageSize = DEFAULT_PAGE_SIZE;
        qint64 total = 0;
        int totalPages = 0;
    };
    // ok, the project the server answered (or the id's last known record), the failure text
    using Done = std::function<void(bool ok, const QJsonObject &project, const QString &error)>;
    using Answer = std::function<void(const RestReply &)>;

    explicit ProjectStore(RestGateway &gateway, QObject *parent = nullptr);

    // `keyword` is remembered when given (an empty one clears it); failures empty the list.
    void fetchProjects(int page = 1, int pageSize = DEFAULT_PAGE_SIZE, std::optional<QString> keyword = {},
                       bool includeDisabled = false);
    void fetchProject(const QString &id, Done done = {});
    void createProject(const QJsonObject &data, Done done);
    void updateProject(const QString &id, const QJsonObject &data, Done done);
    // What the user agreed to when the server asked: the devices that go with the
    // project, and what becomes of the default when it is the default project.
    struct DeleteOptions
    {
        bool confirm = false;
        QString newDefaultProjectId;
        bool clearDefault = false;
    };
    // A refusal that asks for a confirmation arrives through `answer` with the reply's code.
    void deleteProject(const QString &id, const DeleteOptions &options, Answer answer);
    void toggleProjectEnabled(const QString &id, bool enabled, Done done);
    void diagnoseProject(const QString &id, Answer done);
    void initProjectResources(const QString &id, const QStringList &keys, Answer done);

    const QList<QJsonObject> &projects() const { return m_projects; }
    std::optional<QJsonObject> currentProject() const { return m_current; }
    const Pagination &pagination() const { return m_pagination; }
    bool loading() const { return m_pending > 0; }
    QString searchKeyword() const { return m_keyword; }
    QString error() const { return m_error; }
    // The last diagnosis per project id; null after a failed one.
    QJsonValue diagnosis(const QString &id) const { return m_diagnoses.value(id); }
    bool hasProjects() const { return !m_projects.isEmpty(); }
    bool hasMore() const { return m_pagination.page < m_pagination.totalPages; }
    // Whether the last list request failed because the server was not reached.
    bool offline() const { return m_offline; }

signals:
    void changed();

private:
    void begin();
    void finish(const RestReply &reply, const char *fallbackKey);
    int indexOf(const QString &id) const;
    void replaceEntry(const QString &id, const QJsonObject &project, bool merge);

    RestGateway &m_gateway;
    QList<QJsonObject> m_projects;
    std::optional<QJsonObject> m_current;
    Pagination m_pagination;
    QString m_keyword;
    QString m_error;
    QHash<QString, QJsonValue> m_diagnoses;
    int m_pending = 0;
    quint64 m_listGeneration = 0;
    bool m_offline = false;
};

} // namespace velmora
