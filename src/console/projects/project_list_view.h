#pragma once

#include "console/projects/project_dialog.h"
#include "console/projects/project_list_rules.h"
#include "console/projects/project_store.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

class Clock;
class MessageBoxService;
class ProjectContext;
class ProjectStore;
class RestGateway;

// "/system/projects": the server's projects as cards, with search, paging,
// the enabled filter, create/edit, enable/disable, delete, the default
// project, and opening a project in the editor.
class ProjectListView : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QString &path)> navigate;      // in this window
        std::function<QString(const QString &path)> openWindow; // a new window; answers a failure text
        ProjectDialog::PickLocation pickLocation;
        // Asked when the default project is deleted: the next default's id, "" for none, nothing to cancel.
        std::function<std::optional<QString>(QWidget *parent, const QList<QJsonObject> &others)> chooseNextDefault;
    };

    ProjectListView(std::unique_ptr<RestGateway> gateway, ProjectContext &context, const Clock &clock, Hooks hooks,
                    QWidget *parent = nullptr);
    ~ProjectListView() override;

    ProjectStore &store() { return *m_store; }
    RestGateway &gateway() { return *m_gateway; }
    void search(const QString &keyword);
    void refresh();
    void setFilter(project_list::EnabledFilter filter);
    void openProject(const QString &projectId);
    void openDialog(const QJsonObject &project);

private:
    void showProjects();
    void showState();
    void loadCover(const QString &projectId);
    void confirmDelete(const QJsonObject &project);
    void removeProject(const QString &id, const ProjectStore::DeleteOptions &options);
    void toggleEnabled(const QJsonObject &project);
    void toggleDefault(const QString &projectId);
    void flashError(const QString &text);

    std::unique_ptr<RestGateway> m_gateway;
    ProjectStore *m_store;
    ProjectContext &m_context;
    const Clock &m_clock;
    Hooks m_hooks;
    std::unique_ptr<MessageBoxService> m_boxes;
    project_list::EnabledFilter m_filter = project_list::EnabledFilter::All;
    QHash<QString, QPixmap> m_covers;
    QLabel *m_total;
    QLineEdit *m_search;
    QComboBox *m_filterBox;
    QLabel *m_state;
    QPushButton *m_retry;
    QLabel *m_error;
    QWidget *m_cards;
    QGridLayout *m_grid;
    QWidget *m_pager;
    QLabel *m_pageLabel;
    QPushButton *m_prev, *m_next;
};

} // namespace velmora
