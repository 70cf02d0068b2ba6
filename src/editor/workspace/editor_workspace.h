#pragma once

#include "editor/workspace/editor_environment.h"
#include "editor/workspace/editor_link.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QTabWidget;

namespace velmora {

class AutoSaveScheduler;
class BasePage;
class PageTemplateStore;
class CanvasInteractionBinder;
class CanvasPageBinding;
class CanvasRulers;
class EditorShortcuts;
class FormatPainter;
class CanvasZoom;
class CanvasWidget;
class DialogService;
class DocumentCommands;
class EditorSession;
class EditorHeader;
class EditorToolbar;
class EventBus;
class GraphicFactory;
class GraphicStore;
class GroupEditBar;
class HistoryPanel;
class LayerPanel;
class PageService;
class PageStore;
class PageTabActions;
class PageTabBar;
class PageTabStrip;
class PropertyPanel;
class ProjectDocument;
class SelectionCommands;
class TimeDisplayTicker;
class SidePanel;
class SmartAlignManager;

// The editor window's content for one project (server or local): header, toolbar, the
// layer/history panel, page tabs over the canvas, the property panel and a
// status line. It opens the project lazily, drops library items onto the
// canvas, and never lets an unsaved page go without asking.
class EditorWorkspace : public QWidget
{
    Q_OBJECT
public:
    EditorWorkspace(ProjectSource source, const GraphicFactory &factory, DialogService &dialogs,
                    EditorEnvironment environment, QWidget *parent = nullptr);
    ~EditorWorkspace() override;

    // The catalogue's text for `key`, else `fallback` (the panels' lookup).
    static QString messageOr(const QString &key, const QString &fallback);

    EditorSession &session() { return *m_session; }
    PageStore &store();
    ProjectDocument &document();
    EventBus &bus();
    CanvasWidget &canvas() { return *m_canvas; }
    CanvasInteractionBinder &interactionBinder() { return *m_interactionBinder; }
    PageTabBar &tabBar();
    PageTabStrip &tabStrip() { return *m_tabStrip; }
    PageTabActions &tabActions() { return *m_tabActions; }
    DocumentCommands &commands() { return *m_commands; }
    AutoSaveScheduler &autoSave();
    EditorHeader &header() { return *m_header; }
    EditorToolbar &toolbar() { return *m_toolbar; }
    CanvasZoom &zoom() { return *m_zoom; }
    CanvasRulers &rulers() { return *m_rulers; }
    SidePanel &leftPanel() { return *m_leftPanel; }
    SidePanel &rightPanel() { return *m_rightPanel; }
    PropertyPanel &propertyPanel() { return *m_properties; }
    QString statusText() const;

    void open();
    // Shows the link's page and graphic (with the property panel) as soon as the project allows.
    void followLink(const EditorLink &link);
    // Saves every page with unsaved changes.
    void save();
    // Closing a tab of a dirty page asks discard / cancel / save; "save" saves that page.
    void closePageTab(const QString &pageId);
    // Asks about unsaved pages; `proceed` runs once when the window may close.
    void requestClose(std::function<void()> proceed);

    // A library drop at a canvas widget position; answers the new graphic's id.
    QString dropAt(const QString &type, QPointF canvasPos);
    // A library entry chosen from the menu: placed at the middle of the visible page.
    QString addFromLibrary(const QString &type);
    // Zooms so the page (or its graphics) fills the visible canvas area.

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildLeftPanelContent();
    void wireCommands();
    void currentPageChanged(const QString &pageId);
    void applyCanvasConfig();
    void wireFormatPainter(EditorShortcuts &shortcuts);
    double dropGrid() const;
    void updateStatus();
    void updateReadOnlyState();
    bool handleCanvasDrop(QEvent *event);

    const GraphicFactory &m_factory;
    DialogService &m_dialogs;
    EditorEnvironment m_env;
    std::unique_ptr<EditorSession> m_session; // outlives every view below
    std::unique_ptr<SmartAlignManager> m_align;
    std::unique_ptr<PageTemplateStore> m_pageTemplates;
    // Parent of every view: destroyed first, while the session they show is still there.
    std::unique_ptr<QWidget> m_content;
    PageTabActions *m_tabActions = nullptr;
    DocumentCommands *m_commands = nullptr;
    EditorHeader *m_header = nullptr;
    EditorToolbar *m_toolbar = nullptr;
    SidePanel *m_leftPanel = nullptr;
    SidePanel *m_rightPanel = nullptr;
    PropertyPanel *m_properties = nullptr;
    LayerPanel *m_layers = nullptr;
    HistoryPanel *m_history = nullptr;
    QTabWidget *m_leftTabs = nullptr;
    PageTabStrip *m_tabStrip = nullptr;
    QScrollArea *m_scroll = nullptr;
    CanvasWidget *m_canvas = nullptr;
    CanvasZoom *m_zoom = nullptr;
    CanvasRulers *m_rulers = nullptr;
    FormatPainter *m_formatPainter = nullptr;
    std::unique_ptr<SelectionCommands> m_selectionCommands;
    std::unique_ptr<TimeDisplayTicker> m_timeTicker; // clocks and countdowns on the canvas keep time
    CanvasPageBinding *m_binding = nullptr;
    CanvasInteractionBinder *m_interactionBinder = nullptr; // child of the canvas
    QWidget *m_readOnlyBanner = nullptr;
    GroupEditBar *m_groupBar = nullptr;
    QLabel *m_status = nullptr;
    bool m_closeConfirmed = false;
};

} // namespace velmora
