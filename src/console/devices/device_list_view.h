/*
 * Declares a widget that owns its gateway and message boxes, borrows the project context and hands
 * out its DeviceStore by reference. The store keeps the query, the rows and the group tree and
 * signals when they change, so beside its store pointers this class holds little more than
 * widgets, a timer and a map of template names.
 */
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace velmora {

class DeviceStore;
class MessageBoxService;
class ProjectContext;
class ProjectStore;
class RestGateway;
struct RestReply;

// "/system/devices": a project's device groups as a tree and its devices as a
// paged table, with the device form, moves, template re-application, group
// editing and a device's latest data on request.
class DeviceListView : public QWidget
{
    Q_OBJECT
public:
    // In milliseconds: 30000 is half a minute.
    static constexpr int REFRESH_INTERVAL_MS = 30000;

    DeviceListView(std::unique_ptr<RestGateway> gateway, ProjectContext &context, QWidget *parent = nullptr);
    // Defined out of line because unique_ptr needs the complete RestGateway and MessageBoxService
    // to delete them, and both are only forward declared here.
    ~DeviceListView() override;

    DeviceStore &store() { return *m_store; }
    std::optional<QJsonObject> selectedDevice() const;
    void selectDevice(int row);
    void openDeviceForm(bool create);
    void confirmDelete();
    void moveSelected();
    void syncSelected();
    void showData();
    void openGroupDialog(bool create);
    void deleteGroup();
    void removeGroup(const QString &groupId, bool confirmed);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showProjects();
    void showGroups();
    void showDevices();
    void loadTemplateNames();
    void selectedGroupChanged();
    void fail(const RestReply &reply, const QString &fallbackKey);
    QString selectedGroupId() const;

    std::unique_ptr<RestGateway> m_gateway;
    ProjectStore *m_projects;
    DeviceStore *m_store;
    // Held by reference, so the context has to outlive the view.
    ProjectContext &m_context;
    std::unique_ptr<MessageBoxService> m_boxes;
    QHash<QString, QString> m_templateNames;
    QComboBox *m_projectBox;
    QTreeWidget *m_tree;
    QLineEdit *m_search;
    QComboBox *m_status;
    QComboBox *m_pageSize;
    QTableWidget *m_table;
    QLabel *m_state;
    QLabel *m_pageLabel;
    QPushButton *m_prev, *m_next;
    QTimer *m_refresh;
};

} // namespace velmora
