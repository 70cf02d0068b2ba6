#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSplitter;
class QToolBar;

namespace velmora {

class BasePage;
class CanvasPageBinding;
class CanvasInteraction;
class CanvasWidget;
class ComponentLibrary;
class DialogService;
class EventBus;
class GraphicFactory;
class PageService;
class PageStore;
class PageTabBar;
class ProjectDocument;
class SmartAlignManager;

// The editor window's content for one server project: header toolbar,
// component library, page tabs over the canvas, and a status line. It opens
// the project lazily, drops library items onto the canvas, and never lets an
// unsaved page go without asking.
class EditorWorkspace : public QWidget
{
    Q_OBJECT
public:
    static constexpr double DROP_GRID = 10;

    EditorWorkspace(PageService &pages, const QString &projectId, const GraphicFactory &factory,
                    DialogService &dialogs, QWidget *parent = nullptr);
    ~EditorWorkspace() override;

    PageStore &store() { return *m_store; }
    ProjectDocument &document() { return *m_document; }
    CanvasWidget &canvas() { return *m_canvas; }
    PageTabBar &tabBar() { return *m_tabs; }
    QString statusText() const;

    void open();
    void save();
    // Closing a tab of a dirty page asks discard / cancel / save; "save" saves that page.
    void closePageTab(const QString &pageId);
    void renamePageInteractively(const QString &pageId);
    void deletePageInteractively(const QString &pageId);
    // Asks about unsaved pages; `proceed` runs once when the window may close.
    void requestClose(std::function<void()> proceed);

    // A library drop at a canvas widget position; answers the new graphic's id.
    QString dropAt(const QString &type, QPointF canvasPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader();
    void showPageMenu(const QString &pageId, const QPoint &globalPos);
    void currentPageChanged(const QString &pageId);
    void updateStatus();
    void updateReadOnlyBanner();
    bool handleCanvasEvent(QEvent *event);

    PageService &m_pages;
    const GraphicFactory &m_factory;
    DialogService &m_dialogs;
    std::unique_ptr<EventBus> m_bus;
    std::unique_ptr<PageStore> m_store;
    std::unique_ptr<ProjectDocument> m_document;
    QToolBar *m_header = nullptr;
    ComponentLibrary *m_library = nullptr;
    PageTabBar *m_tabs = nullptr;
    QScrollArea *m_scroll = nullptr;
    CanvasWidget *m_canvas = nullptr;
    CanvasPageBinding *m_binding = nullptr;
    QWidget *m_readOnlyBanner = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_title = nullptr;
    std::unique_ptr<SmartAlignManager> m_align;
    std::unique_ptr<CanvasInteraction> m_interaction;
    bool m_closeConfirmed = false;
};

} // namespace velmora
