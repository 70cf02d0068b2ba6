#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class RestGateway;

// The server's default project as one window sees it: read once, shared by
// every view of the window; later readers wait for the same read.
class ProjectContext : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<void(const QString &defaultProjectId)>;
    using Done = std::function<void(bool ok, const QString &error)>;

    explicit ProjectContext(std::unique_ptr<RestGateway> gateway, QObject *parent = nullptr);
    ~ProjectContext() override;

    // Empty id: no default (none set, or the read failed). The answer is dropped when
    // `receiver` is gone by then: a view may be rebuilt while the read is under way.
    void loadDefault(QObject *receiver, Answer answer);
    void setDefaultProject(const QString &id, Done done);
    void clearDefaultProject(Done done);

    // The server changed the default itself (the default project was deleted).
    void noteDefault(const QString &id);

    bool loaded() const { return m_loaded; }
    QString defaultProjectId() const { return m_defaultId; }
    // The default project when it is one of `projects`, else empty.
    QString resolvePreferredProjectId(const QList<QJsonObject> &projects) const;

    RestGateway &gateway() { return *m_gateway; }

signals:
    void defaultChanged(const QString &defaultProjectId);

private:
    void write(bool set, const QString &id, Done done);

    std::unique_ptr<RestGateway> m_gateway;
    QString m_defaultId;
    bool m_loaded = false;
    bool m_loading = false;
    std::vector<std::pair<QPointer<QObject>, Answer>> m_waiting;
};

} // namespace velmora
