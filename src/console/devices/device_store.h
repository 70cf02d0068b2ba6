#pragma once

#include "console/devices/device_group_tree.h"
#include "console/rest_gateway.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

namespace velmora {

// The devices of one project for the device views: the current page of the
// table with its search, status and group filters, and the group tree.
class DeviceStore : public QObject
{
    Q_OBJECT
public:
    static constexpr int DEFAULT_PAGE_SIZE = 20;
    static inline const QString ALL_STATUSES = QStringLiteral("all");

    struct Query
    {
        int page = 1;
        int pageSize = DEFAULT_PAGE_SIZE;
        QString search;
        QString status = ALL_STATUSES;
        QString groupId;
    };
    using Done = RestGateway::Done;

    explicit DeviceStore(RestGateway &gateway, QObject *parent = nullptr);

    void setProject(const QString &projectId);
    QString projectId() const { return m_projectId; }
    const Query &query() const { return m_query; }

    // Search, filters and page size return to page 1.
    void setSearch(const QString &text);
    void setStatus(const QString &status);
    void setGroup(const QString &groupId);
    void setPageSize(int pageSize);
    void setPage(int page);
    // `silent`: a background refresh that keeps the shown state on failure.
    void fetchDevices(bool silent = false);
    void fetchGroupTree();

    const QList<QJsonObject> &devices() const { return m_devices; }
    qint64 total() const { return m_total; }
    int totalPages() const { return m_totalPages; }
    const DeviceGroupTree &groups() const { return m_groups; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool offline() const { return m_offline; }

    // Writes; each reloads what it changes on success.
    void saveDevice(const QString &deviceId, const QJsonObject &body, Done done);
    void deleteDevice(const QString &deviceId, Done done);
    void moveDevice(const QString &deviceId, const QString &targetGroupId, Done done);
    void syncTemplate(const QJsonObject &device, Done done);
    // Refuses (without a request) a parent under the group itself.
    void saveGroup(const QString &groupId, const QJsonObject &body, Done done);
    // `confirm`: the user agreed to the devices the server said go with the group.
    void deleteGroup(const QString &groupId, bool confirm, Done done);

    // The arguments of the list request for the current query.
    OperationArgs listArgs() const;

signals:
    void devicesChanged();
    void groupsChanged();

private:
    OperationArgs forProject() const;
    void write(OperationId operation, const OperationArgs &args, Done done, void (DeviceStore::*reload)());
    void reloadDevices();
    void reloadAll();

    RestGateway &m_gateway;
    QString m_projectId;
    Query m_query;
    QList<QJsonObject> m_devices;
    qint64 m_total = 0;
    int m_totalPages = 0;
    DeviceGroupTree m_groups;
    bool m_loading = false;
    bool m_offline = false;
    QString m_error;
    quint64 m_generation = 0;
};

} // namespace velmora
