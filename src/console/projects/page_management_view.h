/*
 * Declares the page management view, which owns its gateway, page actions and message boxes but
 * borrows the project context. Selecting a project starts a load, and the page methods send a
 * write and then reload.
 */
#pragma once

#include "console/projects/page_outline.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace velmora {

class MessageBoxService;
class ProjectContext;
class ProjectStore;
class RestGateway;

// "/system/page-management": the pages of a project by folder, to open in the
// editor, preview, rename, move to another folder or delete.
class PageManagementView : public QWidget
{
    Q_OBJECT
public:
    // Links to the surrounding window. Either function may be empty, in which case the action that
    // uses it does nothing.
    struct Hooks
    {
        std::function<void(const QString &path)> navigate;
        std::function<QString(const QString &path)> openWindow; // answers a failure text
    };

    PageManagementView(std::unique_ptr<RestGateway> gateway, std::unique_ptr<PageActions> actions,
                       ProjectContext &context, Hooks hooks, QWidget *parent = nullptr);
    // Defined in the .cpp, where the types held by unique_ptr are complete.
    ~PageManagementView() override;

    void selectProject(const QString &projectId);
    QString projectId() const { return m_projectId; }
    const PageOutline &outline() const { return m_outline; }
    std::optional<PageEntry> selectedPage() const;
    void selectPage(const QString &group, const QString &name);

    void renamePage(const PageEntry &page, const QString &newName);
    void movePage(const PageEntry &page, const QString &toGroup);
    void deletePage(const PageEntry &page); // asks first

private:
    void loadOutline();
    void showOutline();
    void showProjects();
    void updateButtons();
    void afterWrite(bool ok, const QString &error);

    std::unique_ptr<RestGateway> m_gateway;
    std::unique_ptr<PageActions> m_actions;
    // Also a Qt child of the view, but deleted by hand in the destructor.
    ProjectStore *m_projects;
    // Not owned; it has to outlive the view.
    ProjectContext &m_context;
    Hooks m_hooks;
    std::unique_ptr<MessageBoxService> m_boxes;
    QString m_projectId;
    PageOutline m_outline;
    // Goes up by one with each outline request, so replies to older ones can be told apart.
    quint64 m_generation = 0;
    bool m_loading = false;
    // Empty unless the latest finished load failed.
    QString m_loadError;
    QComboBox *m_projectBox;
    QLabel *m_state;
    QTreeWidget *m_tree;
    QPushButton *m_open, *m_preview, *m_rename, *m_move, *m_delete;
};

} // namespace velmora
