/*
 * Builds the editing widget for one project and routes input between an EditorSession, which owns
 * the pages, document and event bus, and the views that show them. The constructor creates the
 * session first, then the views under one content widget, then the signal connections and command
 * handlers, which need those views to exist. Page switches and finished or failed loads meet in
 * currentPageChanged(), which hands the page, or null while it can't be edited, to the panels and
 * the canvas tools. Canvas switches mostly travel through ConfigStore: a handler writes the
 * setting, and configChanged brings it back to applyCanvasConfig(). Library drops end in dropAt(),
 * and closing the window goes through requestClose(), which may wait for a save.
 */
#include "editor/workspace/editor_workspace.h"

#include "document/auto_save_scheduler.h"
#include "document/editor_session.h"
#include "document/local_page_source.h"
#include "core/base/qt_clock.h"
#include "core/draw/time_display_ticker.h"
#include "document/project_document.h"
#include "document/server_page_source.h"
#include "core/graphics/config_template_manager.h"
#include "document/templates/page_template_store.h"
#include "core/graphics/editor_events.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "editor/canvas/canvas_page_binding.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/properties/property_panel.h"
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"
#include "editor/tools/panels/history_panel.h"
#include "editor/tools/panels/group_edit_bar.h"
#include "editor/tools/panels/layer_panel.h"
#include "editor/tools/snapping/smart_align_manager.h"
#include "editor/workspace/canvas_context_menu.h"
#include "editor/workspace/canvas_pan.h"
#include "editor/workspace/canvas_rulers.h"
#include "editor/workspace/format_painter.h"
#include "editor/workspace/format_painter_tool.h"
#include "editor/workspace/canvas_zoom.h"
#include "editor/workspace/component_library.h"
#include "editor/workspace/dialog_service.h"
#include "editor/workspace/document_commands.h"
#include "editor/tools/keyboard/keyboard_service.h"
#include "editor/workspace/editor_header.h"
#include "editor/workspace/editor_shortcuts.h"
#include "editor/workspace/editor_toolbar.h"
#include "editor/workspace/global_tools.h"
#include "editor/workspace/library_drop.h"
#include "editor/workspace/page_tab_actions.h"
#include "editor/workspace/page_tab_bar.h"
#include "editor/workspace/page_tab_strip.h"
#include "editor/workspace/selection_commands.h"
#include "editor/workspace/side_panel.h"
#include "editor/workspace/user_menu.h"
#include "editor/workspace/zoom_bar.h"
#include "stores/config_store.h"
#include "stores/graphic_store.h"
#include "stores/page_edit_state.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"
#include "core/i18n/message_catalog.h"

#include <QAction>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Picks the page source by whether `source.pages` is set: a server source for the given project
// id, else a local one. The local store is handed to the document in both cases, but only the
// local branch dereferences it, so only that branch demands one.
std::unique_ptr<ProjectDocument> makeDocument(const ProjectSource &source, LocalStore *localStore, PageStore &store,
                                              EventBus &bus, const GraphicFactory &factory)
{
    std::unique_ptr<PageSource> pages;
    if (source.pages) {
        pages = std::make_unique<ServerPageSource>(*source.pages, source.projectId);
    } else {
        Q_ASSERT(localStore);
        pages = std::make_unique<LocalPageSource>(*localStore);
    }
    auto document = std::make_unique<ProjectDocument>(std::move(pages), store, &bus, factory);
    document->setLocalStore(localStore);
    return document;
}

// Wraps makeDocument() so that the session can supply its own page store and bus. The lambda
// copies `source` and the local store pointer but refers to `factory`, so the factory and the
// objects behind those pointers must live as long as the lambda may be called.
EditorSession::DocumentFactory documentFactory(const ProjectSource &source, const EditorEnvironment &environment,
                                               const GraphicFactory &factory)
{
    return [source, localStore = environment.localStore, &factory](PageStore &store, EventBus &bus) {
        return makeDocument(source, localStore, store, bus, factory);
    };
}

} // namespace

// The document factory is built from m_env, not from the `environment` parameter, which has been
// moved from by then. This works because m_env is declared before m_session in the header;
// swapping those two members would read an environment that isn't constructed yet.
EditorWorkspace::EditorWorkspace(ProjectSource source, const GraphicFactory &factory, DialogService &dialogs,
                                 EditorEnvironment environment, QWidget *parent) :
    QWidget(parent),
    m_factory(factory),
    m_dialogs(dialogs),
    m_env(std::move(environment)),
    m_session(std::make_unique<EditorSession>(factory, documentFactory(source, m_env, factory))),
    m_align(std::make_unique<SmartAlignManager>()),
    m_content(std::make_unique<QWidget>())
{
    // The settings are dereferenced throughout this class without further checks, so a config is
    // required. The clock, in contrast, may be null and falls back to the shared QtClock.
    Q_ASSERT(m_env.config);
    setObjectName(QStringLiteral("editorWorkspace"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The layout makes this widget the Qt parent of the content, while m_content also owns it.
    // That is no double delete: the unique_ptr goes first, and a dying child removes itself from
    // its parent before the QWidget base destroys what is left.
    outer->addWidget(m_content.get());
    QWidget *content = m_content.get();
    Clock &clock = m_env.clock ? *m_env.clock : QtClock::shared();
    m_pageTemplates = std::make_unique<PageTemplateStore>(m_env.localStore, clock);
    m_tabActions = new PageTabActions(m_session->pages(), m_session->document(), m_session->graphics(), m_dialogs,
                                      {m_pageTemplates.get(), &clock}, content);
    // The message callback writes to m_status, which is still null here and is created further
    // down, so it must not be called before then. A local project is marked by passing an empty
    // project id.
    m_commands = new DocumentCommands(m_session->pages(), m_session->bus(), m_dialogs,
                                      {m_env.localStore, m_env.openWindow,
                                       [this](const QString &text) { m_status->setText(text); }, source.pages ? source.projectId : QString()},
                                      content);
    m_session->startAutoSave(*m_env.config, m_env.clock ? *m_env.clock : QtClock::shared());
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *tools = new GlobalTools(*m_env.config, m_env.theme, {m_env.navigate, m_env.openSettings});
    m_header = new EditorHeader(factory, tools, content);
    layout->addWidget(m_header);
    m_toolbar = new EditorToolbar(content);
    layout->addWidget(m_toolbar);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    m_leftPanel = new SidePanel(SidePanel::Side::Left, *m_env.config, QStringLiteral("editor.layers"),
                                buildLeftPanelContent(), content);
    body->addWidget(m_leftPanel);

    auto *centre = new QWidget(content);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    m_tabStrip = new PageTabStrip(m_session->pages(), *m_tabActions, centre);
    centreLayout->addWidget(m_tabStrip);

    m_readOnlyBanner = new QWidget(centre);
    auto *bannerLayout = new QHBoxLayout(m_readOnlyBanner);
    bannerLayout->addWidget(new QLabel(msg(QStringLiteral("editor.document.readFailed")), m_readOnlyBanner), 1);
    auto *retry = new QPushButton(msg(QStringLiteral("editor.document.retry")), m_readOnlyBanner);
    bannerLayout->addWidget(retry);
    m_readOnlyBanner->hide();
    centreLayout->addWidget(m_readOnlyBanner);
    m_groupBar = new GroupEditBar(centre);
    centreLayout->addWidget(m_groupBar);

    m_scroll = new QScrollArea(centre);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because the scroll area takes ownership in setWidget() below.
    m_canvas = new CanvasWidget;
    m_canvas->setAcceptDrops(true);
    // Drag and drop events on the canvas come through this filter to handleCanvasDrop(). Qt
    // delivers them only because drops were accepted on the canvas just above.
    m_canvas->installEventFilter(this);
    m_interactionBinder = new CanvasInteractionBinder(m_canvas, *m_align);
    m_scroll->setWidget(m_canvas);
    // The canvas keeps its own size instead of being stretched to the viewport, so zooming can
    // make it larger or smaller than the visible area. In return, currentPageChanged() has to
    // adjust its size by hand.
    m_scroll->setWidgetResizable(false);
    m_zoom = new CanvasZoom(*m_scroll, *m_canvas, m_session->pages());
    new CanvasPan(*m_scroll, *m_canvas); // installed after the tools, so it sees presses before them
    m_selectionCommands = std::make_unique<SelectionCommands>(*m_session);
    m_rulers = new CanvasRulers(*m_scroll, *m_canvas, *m_interactionBinder, centre);
    centreLayout->addWidget(m_rulers, 1);
    body->addWidget(centre, 1);

    m_properties = new PropertyPanel(m_env.clock ? *m_env.clock : QtClock::shared(), ConfigTemplateManager::instance(),
                                     content);
    m_properties->setConfig(m_env.config);
    m_rightPanel = new SidePanel(SidePanel::Side::Right, *m_env.config, QStringLiteral("editor.properties"),
                                 m_properties, this);
    body->addWidget(m_rightPanel);
    layout->addLayout(body, 1);

    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("editorStatus"));
    m_status->setContentsMargins(8, 2, 8, 2);
    auto *footer = new QHBoxLayout;
    footer->addWidget(m_status, 1);
    footer->addWidget(new ZoomBar(*m_zoom, content));
    layout->addLayout(footer);

    m_leftPanel->listenTo(m_session->bus());
    m_rightPanel->listenTo(m_session->bus());
    m_binding = new CanvasPageBinding(*m_canvas, m_session->bus(), content);
    // Both callbacks look up their target when called: the page is asked from m_binding each time,
    // so a tab switch needs no new registration, and no page simply gives an empty list. The
    // binding must therefore exist before start().
    m_timeTicker = std::make_unique<TimeDisplayTicker>(
        m_env.clock ? *m_env.clock : QtClock::shared(),
        [this] {
            const BasePage *page = m_binding->page();
            return page ? page->graphics() : std::vector<GraphicPtr>{};
        },
        [this](const QRectF &pageRect) { m_canvas->requestDraw(true, pageRect); });
    m_timeTicker->start();
    // Connections from the session end with the views they update.
    connect(&m_session->pages(), &PageStore::currentPageChanged, content,
            [this](const QString &id) { currentPageChanged(id); });
    // Loads can finish for a page that is no longer in front. If page A is loading and the user
    // moves to B, A's signal is dropped here, and A is bound in full when it becomes current
    // again. For the current page, the second pass is what turns the panels on after loading.
    const auto reshowIfCurrent = [this](const QString &id) {
        if (id == m_session->pages().currentPageId())
            currentPageChanged(id);
    };
    connect(&m_session->document(), &ProjectDocument::pageLoaded, content, reshowIfCurrent);
    connect(&m_session->document(), &ProjectDocument::pageLoadFailed, content, reshowIfCurrent);
    connect(&m_session->document(), &ProjectDocument::saveStatusChanged, content, [this] { updateStatus(); });
    connect(&m_session->pages(), &PageStore::openPagesChanged, content, [this] { updateStatus(); });
    // The page id is read at the click, so the button acts on the page then in front. The callback
    // refreshes the banner and the tools' read-only flag whatever the status says.
    connect(retry, &QPushButton::clicked, this, [this] {
        m_session->document().retryLoad(m_session->pages().currentPageId(),
                                        [this](const Status &) { updateReadOnlyState(); });
    });
    connect(m_header, &EditorHeader::libraryItemChosen, this, &EditorWorkspace::addFromLibrary);
    connect(m_header->userMenu(), &UserMenu::profileRequested, this, [this] {
        if (m_env.openProfile)
            m_env.openProfile();
    });
    connect(m_header->userMenu(), &UserMenu::logoutRequested, this, [this] {
        if (m_env.logout)
            m_env.logout();
    });
    // This is the return path for the grid, snap and ruler switches, whose handlers only write the
    // config. Without it their clicks would change the stored value but neither the canvas nor the
    // toolbar's check marks.
    connect(m_env.config, &ConfigStore::configChanged, this, [this](const QString &section) {
        if (section == QLatin1String("canvas") || section == QLatin1String("all"))
            applyCanvasConfig();
    });
    // The indices 0, 1 and 2 follow the order in which buildLeftPanelContent() adds its tabs; a
    // tab inserted or moved there must be matched here.
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, [this] {
        m_leftTabs->setTabText(0, msg(QStringLiteral("editor.layers")));
        m_leftTabs->setTabText(1, msg(QStringLiteral("editor.history")));
        m_leftTabs->setTabText(2, msg(QStringLiteral("editor.components")));
        updateStatus();
    });
    // Runs after the views are built, because the handlers are set on the header, toolbar, rulers
    // and canvas tools directly.
    wireCommands();
    applyCanvasConfig();
    // A page that was already current before the connections were made sends no signal for it, so
    // the first binding is done by hand. With no current page this puts the views in their empty
    // state.
    currentPageChanged(m_session->pages().currentPageId());
    updateStatus();
}

// Defined here, where the types held by unique_ptr are complete; the header only declares them.
// Members go in reverse order of declaration: the time ticker and selection commands before the
// content widget, and the session after it, so the ticker can't call into a deleted canvas.
EditorWorkspace::~EditorWorkspace() = default;

// Recognises a missing text by msg() giving back the key itself. If "editor.layers" comes back
// unchanged and the fallback is "Layers", the answer is "Layers"; with an empty fallback the key
// is shown.
QString EditorWorkspace::messageOr(const QString &key, const QString &fallback)
{
    const QString text = msg(key);
    return text == key && !fallback.isEmpty() ? fallback : text;
}

PageStore &EditorWorkspace::store()
{
    return m_session->pages();
}

ProjectDocument &EditorWorkspace::document()
{
    return m_session->document();
}

EventBus &EditorWorkspace::bus()
{
    return m_session->bus();
}

AutoSaveScheduler &EditorWorkspace::autoSave()
{
    // Dereferences the scheduler unchecked, which relies on the constructor having called
    // startAutoSave().
    return *m_session->autoSave();
}

// Also sets m_leftTabs, m_layers and m_history, which wireCommands() and currentPageChanged() use
// unchecked, so it has to run before both. The widget is returned without a parent, for the side
// panel to place.
QWidget *EditorWorkspace::buildLeftPanelContent()
{
    m_leftTabs = new QTabWidget;
    m_leftTabs->setObjectName(QStringLiteral("leftPanelTabs"));
    m_leftTabs->setDocumentMode(true);
    // Three tabs share a narrow panel: they shrink and elide rather than scroll.
    m_leftTabs->setUsesScrollButtons(false);
    m_leftTabs->setElideMode(Qt::ElideRight);
    m_leftTabs->tabBar()->setExpanding(true);
    m_leftTabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 6px; min-width: 0px; }"));
    const Translate translate = &EditorWorkspace::messageOr;
    m_layers = new LayerPanel(
        [this](const QString &type) {
            // The factory's name for a type is a message key, so it goes through msg(). An unknown
            // type, or one with an empty name, is shown by its type string.
            const auto info = m_factory.getGraphicInfo(type);
            return info && !info->name.isEmpty() ? msg(info->name) : type;
        },
        nullptr, translate,
        [this](const QString &title, const QString &label, const QString &preset) {
            return m_dialogs.showPrompt(title, label, preset);
        });
    m_history = new HistoryPanel(translate);
    m_leftTabs->addTab(m_layers, msg(QStringLiteral("editor.layers")));
    m_leftTabs->addTab(m_history, msg(QStringLiteral("editor.history")));
    m_leftTabs->addTab(new ComponentLibrary(m_factory), msg(QStringLiteral("editor.components")));
    connect(m_history, &HistoryPanel::closeRequested, this, [this] { m_leftTabs->setCurrentWidget(m_layers); });
    return m_leftTabs;
}

void EditorWorkspace::wireCommands()
{
    // Turns a BasePage operation such as undo into a handler. The page is looked up when the
    // handler runs, not when it is made, so one handler serves whichever tab is current; with no
    // page, or a read-only one, it does nothing.
    const auto onPage = [this](void (BasePage::*operation)()) {
        return [this, operation] {
            if (BasePage *page = m_session->pages().currentPage();
                page && !m_session->document().isReadOnly(page->id())) {
                (page->*operation)();
                m_canvas->requestDraw();
            }
        };
    };
    m_header->setActionHandler(QStringLiteral("save"), [this] { save(); });
    m_header->setActionHandler(QStringLiteral("undo"), onPage(&BasePage::undo));
    m_header->setActionHandler(QStringLiteral("redo"), onPage(&BasePage::redo));
    m_header->setActionHandler(QStringLiteral("paste"), [this] { m_selectionCommands->paste(); });
    m_header->setActionHandler(QStringLiteral("history"), [this] {
        m_leftTabs->setCurrentWidget(m_history);
        m_leftPanel->setCollapsed(false);
    });

    m_header->setActionHandler(QStringLiteral("export-project"), [this] { m_commands->exportPage(); });
    m_header->setActionHandler(QStringLiteral("import-project"), [this] { m_commands->importPage(); });
    m_toolbar->setHandler(QStringLiteral("export"), [this] { m_commands->exportPage(); });
    // Both the toolbar entry and the bus event are hooked up only when such a window can be
    // opened, so neither route calls the preview without that ability.
    if (m_commands->canPreviewInNewWindow()) {
        m_toolbar->setHandler(QStringLiteral("preview-in-new-tab"), [this] { m_commands->previewInNewWindow(); });
        m_session->bus().on(QStringLiteral("preview-in-new-tab"),
                            [this](const QVariant &) { m_commands->previewInNewWindow(); });
    }
    m_toolbar->setHandler(QStringLiteral("undo"), onPage(&BasePage::undo));
    m_toolbar->setHandler(QStringLiteral("redo"), onPage(&BasePage::redo));
    m_toolbar->setHandler(QStringLiteral("fit-to-window"), [this] { m_zoom->fitToWindow(); });
    m_toolbar->setHandler(QStringLiteral("fit-to-content"), [this] { m_zoom->fitToContent(); });
    // Flips the stored value only. A missing value reads as false, so the first click on a fresh
    // config writes true, and applyCanvasConfig() then shows the grid.
    m_toolbar->setHandler(QStringLiteral("grid"), [this] {
        m_env.config->updateCanvasConfig(
            {{QStringLiteral("grid"), !m_env.config->canvas().value(QStringLiteral("grid")).toBool()}});
    });
    // The loop variable points at a string literal, so copying the pointer into the lambda stays
    // valid after the loop. "left" gives the handler "align-left", which calls align("left").
    for (const char *alignment : {"left", "right", "top", "bottom", "center", "middle"})
        m_toolbar->setHandler(QStringLiteral("align-") + QLatin1String(alignment),
                              [this, alignment] { m_selectionCommands->align(QLatin1String(alignment)); });
    for (const char *direction : {"horizontal", "vertical"})
        m_toolbar->setHandler(QStringLiteral("distribute-") + QLatin1String(direction),
                              [this, direction] { m_selectionCommands->distribute(QLatin1String(direction)); });
    // Asks the rulers for their state instead of the config, because a missing "showRulers" means
    // shown. Reading it with a false default would make the first click write true, and the rulers
    // would stay.
    m_toolbar->setHandler(QStringLiteral("ruler"), [this] {
        m_env.config->updateCanvasConfig({{QStringLiteral("showRulers"), !m_rulers->rulersShown()}});
    });
    connect(m_rulers, &CanvasRulers::hideRequested, this,
            [this] { m_env.config->updateCanvasConfig({{QStringLiteral("showRulers"), false}}); });
    // Unlike the grid and rulers, reference lines are not written to the config here: the rulers
    // hold the state, and their change signal moves the toolbar's check mark.
    m_toolbar->setHandler(QStringLiteral("reference-lines"),
                          [this] { m_rulers->setReferenceLines(!m_rulers->referenceLines()); });
    connect(m_rulers, &CanvasRulers::referenceLinesChanged, this,
            [this](bool on) { m_toolbar->setChecked(QStringLiteral("reference-lines"), on); });
    // Gives the tools the starting state, since the signal above reports only later changes.
    m_interactionBinder->setGuidesShown(m_rulers->referenceLines());
    m_toolbar->setHandler(QStringLiteral("snap"), [this] {
        const bool snapping = m_env.config->canvas().value(QStringLiteral("snapToGrid")).toBool();
        m_env.config->updateCanvasConfig({{QStringLiteral("snapToGrid"), !snapping}});
    });

    // Ctrl+W (Cmd+W) anywhere in the window closes the current tab.
    auto *closeTab = new QAction(m_content.get());
    closeTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    closeTab->setShortcutContext(Qt::WindowShortcut);
    connect(closeTab, &QAction::triggered, this, [this] { closePageTab(m_session->pages().currentPageId()); });
    // A QAction's shortcut works only once the action is added to a widget; having a parent is not
    // enough.
    addAction(closeTab);

    // Both save events lead to save(), so saving "the page" from the bus also writes the other
    // pages with unsaved changes.
    m_session->bus().on(EditorCommands::SAVE_PAGE, [this](const QVariant &) { save(); });
    m_session->bus().on(EditorCommands::SAVE_ALL_PAGES, [this](const QVariant &) { save(); });
    auto *shortcuts = new EditorShortcuts(*m_session, *m_env.config, *this, *m_canvas, *m_interactionBinder);
    wireFormatPainter(*shortcuts);
    new CanvasContextMenu(*m_session, m_dialogs, *m_canvas, [this](const QString &text) { m_status->setText(text); });
}

// Connects the painter's three controls: the toolbar button that starts and stops it, the button's
// check mark that follows its mode, and Escape. The check mark is set from modeChanged alone, so
// it stays right when the painter is stopped by something other than the button.
void EditorWorkspace::wireFormatPainter(EditorShortcuts &shortcuts)
{
    m_formatPainter = new FormatPainter;
    m_formatPainter->setParent(this);
    new FormatPainterTool(*m_formatPainter, *m_canvas, *m_interactionBinder,
                          [this](const QString &error) { m_status->setText(error); });
    m_toolbar->setHandler(QStringLiteral("format-painter"), [this] {
        if (m_formatPainter->isActive())
            return m_formatPainter->deactivate();
        BasePage *page = m_session->pages().currentPage();
        const PageEditState *edit = m_session->selections().of(page);
        // `page` is dereferenced only when there is an edit state, so selections().of() has to
        // answer null for a null page. With nothing selected, or an id that no longer matches a
        // graphic, the painter is activated with null.
        const GraphicPtr selected = edit ? page->findGraphicById(edit->selectedGraphicId()) : nullptr;
        m_formatPainter->activate(selected.get());
    });
    connect(m_formatPainter, &FormatPainter::modeChanged, this, [this](FormatPainter::Mode mode) {
        m_toolbar->setChecked(QStringLiteral("format-painter"), mode != FormatPainter::Mode::Idle);
    });
    // The return value tells the shortcuts whether Escape was used up. False while the painter is
    // idle leaves the key for its other uses.
    shortcuts.setEscapeHandler([this] {
        if (!m_formatPainter->isActive())
            return false;
        m_formatPainter->deactivate();
        return true;
    });
}

// Pushes the whole canvas section to the views on each call, so it can be repeated freely. An
// empty section gives no grid, no snapping, a grid size of 20 and visible rulers; the ruler
// default must agree with what the toolbar handler assumes.
void EditorWorkspace::applyCanvasConfig()
{
    const QJsonObject canvas = m_env.config->canvas();
    const double gridSize = canvas.value(QStringLiteral("gridSize")).toDouble(20);
    m_canvas->setGrid(canvas.value(QStringLiteral("grid")).toBool(), gridSize);
    m_toolbar->setChecked(QStringLiteral("grid"), canvas.value(QStringLiteral("grid")).toBool());
    m_toolbar->setChecked(QStringLiteral("snap"), canvas.value(QStringLiteral("snapToGrid")).toBool());
    m_rulers->setRulersShown(canvas.value(QStringLiteral("showRulers")).toBool(true));
    m_toolbar->setChecked(QStringLiteral("ruler"), m_rulers->rulersShown());
    m_interactionBinder->setSnapToGrid(canvas.value(QStringLiteral("snapToGrid")).toBool());
    m_interactionBinder->setGridSize(gridSize);
}

// Answers the spacing for placing a new graphic, with 0 when snapping is off. Snapping on without
// a stored size gives 20, the same default as in applyCanvasConfig(), so drops and the drawn grid
// agree.
double EditorWorkspace::dropGrid() const
{
    const QJsonObject canvas = m_env.config->canvas();
    return canvas.value(QStringLiteral("snapToGrid")).toBool() ? canvas.value(QStringLiteral("gridSize")).toDouble(20)
                                                               : 0;
}

PageTabBar &EditorWorkspace::tabBar()
{
    return *m_tabStrip->tabBar();
}

void EditorWorkspace::open()
{
    // Set before the call, so that the callback's text wins even if open() reports back at once.
    m_status->setText(msg(QStringLiteral("editor.document.opening")));
    m_session->document().open([this](const Status &status) {
        if (!status.ok())
            m_status->setText(msg(QStringLiteral("editor.document.openFailed")) + QStringLiteral(": ")
                              + status.error());
        else
            updateStatus();
    });
}

void EditorWorkspace::followLink(const EditorLink &link)
{
    if (link.isEmpty())
        return;
    // The callback unfolds the right panel, where the linked graphic's properties are shown. An
    // empty link has already returned, so no follower is created for it.
    auto *follower = new EditorLinkFollower(
        *m_session, link, [this] { m_rightPanel->setCollapsed(false); }, m_content.get());
    follower->advance();
}

// Reports only through the status line, which suits autosave-like use without interrupting;
// requestClose() shows a dialog on failure instead, because there the user is waiting for the
// window to go.
void EditorWorkspace::save()
{
    m_session->document().saveAll([this](const Status &status) {
        m_status->setText(
            msg(status.ok() ? QStringLiteral("editor.saveSuccess") : QStringLiteral("editor.saveFailedRetry")));
    });
}

QString EditorWorkspace::statusText() const
{
    return m_status->text();
}

// A running or failed save takes precedence over the count of unsaved pages. With three dirty
// pages the line shows the saving text first, and the text with 3 filled in only when the status
// is neither Saving nor Error. It replaces whatever message other tools had put there.
void EditorWorkspace::updateStatus()
{
    switch (m_session->document().saveStatus()) {
    case ProjectDocument::SaveStatus::Saving:
        m_status->setText(msg(QStringLiteral("editor.status.saving")));
        return;
    case ProjectDocument::SaveStatus::Error:
        m_status->setText(msg(QStringLiteral("editor.saveFailedRetry")));
        return;
    default:
        break;
    }
    const int dirty = int(m_session->document().dirtyPageIds().size());
    m_status->setText(dirty == 0 ? msg(QStringLiteral("editor.status.allSaved"))
                                 : msg(QStringLiteral("editor.status.unsaved")).arg(dirty));
}

// Sorts the page into one of three states: ready, read failed, or still to be loaded. It is called
// again for the same page when a load ends, so each setter here must accept a repeat. An id
// without a page leaves `page` null, and the panels are cleared.
void EditorWorkspace::currentPageChanged(const QString &pageId)
{
    BasePage *page = m_session->pages().page(pageId);
    PageEditState *edit = m_session->selections().of(page);
    m_binding->setPage(edit);
    const bool ready = page && !m_session->document().isLazy(pageId);
    m_layers->setPage(ready ? edit : nullptr);
    m_history->setPage(ready ? page : nullptr);
    m_groupBar->setPage(ready ? edit : nullptr);
    m_properties->setEditState(ready ? edit : nullptr);
    // A page whose read failed is shown read-only and read again only on "retry";
    // one still loading is not edited yet.
    const bool readFailed = m_session->document().isReadOnly(pageId);
    // A page whose read failed still reaches the canvas tools, unlike the side panels.
    // updateReadOnlyState() below then marks it read-only, so the two calls belong together.
    m_interactionBinder->setPage(ready || readFailed ? edit : nullptr);
    // The test for a failed read prevents a loop: pageLoadFailed leads back here, and without the
    // test that would start the same read again.
    if (page && !ready && !readFailed)
        m_session->document().ensureLoaded(pageId);
    // Fits the canvas to the new page before the zoom shows it, as the scroll area does not resize
    // it.
    m_canvas->adjustSize();
    m_zoom->showCurrentPage();
    updateReadOnlyState();
}

void EditorWorkspace::updateReadOnlyState()
{
    const bool readOnly = m_session->document().isReadOnly(m_session->pages().currentPageId());
    m_readOnlyBanner->setVisible(readOnly);
    m_interactionBinder->setReadOnly(readOnly);
}

void EditorWorkspace::closePageTab(const QString &pageId)
{
    m_tabActions->closeTab(pageId);
}

// `proceed` runs at once when nothing is dirty or the user discards, and later when the save
// succeeds. Cancel or a failed save drops it, so the window stays open.
void EditorWorkspace::requestClose(std::function<void()> proceed)
{
    const QStringList dirty = m_session->document().dirtyPageIds();
    if (dirty.isEmpty()) {
        proceed();
        return;
    }
    const SaveChoice choice =
        m_dialogs.showConfirmSave(msg(QStringLiteral("editor.dialog.unsavedTitle")),
                                  msg(QStringLiteral("editor.dialog.unsavedWindow")).arg(dirty.size()));
    if (choice == SaveChoice::Cancel)
        return;
    if (choice == SaveChoice::Discard) {
        proceed();
        return;
    }
    // Saves the list taken before the dialog was shown. `proceed` is copied into the callback
    // because the save may finish after this function has returned.
    m_session->document().save(dirty, [this, proceed](const Status &status) {
        if (status.ok())
            proceed();
        else
            m_dialogs.showError(msg(QStringLiteral("editor.saveFailedRetry")));
    });
}

// Answers an empty id when nothing was added. No page, a page not yet loaded and a read-only page
// are refused silently; a failure from dropGraphic() is shown in a dialog.
QString EditorWorkspace::dropAt(const QString &type, QPointF canvasPos)
{
    PageEditState *edit = m_session->selections().current();
    const QString pageId = m_session->pages().currentPageId();
    if (!edit || m_session->document().isLazy(pageId) || m_session->document().isReadOnly(pageId))
        return {};
    const Result<QString> id = dropGraphic(*edit, m_factory, type, m_canvas->widgetToPage(canvasPos), dropGrid());
    if (!id.ok()) {
        m_dialogs.showError(id.error());
        return {};
    }
    m_canvas->requestDraw();
    return id.value();
}

QString EditorWorkspace::addFromLibrary(const QString &type)
{
    // The canvas sits at a negative position when scrolled, so negating it gives the visible area
    // in canvas coordinates. At (-300, -200) in an 800 by 600 viewport, that area starts at (300,
    // 200). A page covering 0 to 1000 both ways is then visible from (300, 200) to (1000, 800),
    // and the graphic goes to (650, 500).
    const QRect visible(-m_canvas->pos(), m_scroll->viewport()->size());
    const QRectF pageRect = m_canvas->pageRectInWidget().intersected(QRectF(visible));
    // If the page is scrolled fully out of view, the intersection is empty and the middle of the
    // whole page is used.
    return dropAt(type, pageRect.isEmpty() ? m_canvas->pageRectInWidget().center() : pageRect.center());
}

// The filter is installed here because window() may still change between construction and showing.
// Showing again does no harm: Qt keeps a single entry for the same filter object.
void EditorWorkspace::showEvent(QShowEvent *event)
{
    // Closing the window must ask about unsaved pages first.
    window()->installEventFilter(this);
    KeyboardService::instance().setContext(this, KeyboardContext::Edit);
    QWidget::showEvent(event);
}

// Gives up the editing keys while hidden, but leaves the filter on the window, so closing still
// asks about unsaved pages.
void EditorWorkspace::hideEvent(QHideEvent *event)
{
    KeyboardService::instance().setContext(this, KeyboardContext::Global);
    QWidget::hideEvent(event);
}

bool EditorWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas && handleCanvasDrop(event))
        return true;
    // The close is refused first because the answer may come only after a save. When
    // requestClose() agrees, the flag is set before close() is called again; without it the second
    // close event would be caught here too and ask forever.
    if (watched == window() && event->type() == QEvent::Close && !m_closeConfirmed) {
        event->ignore();
        requestClose([this] {
            m_closeConfirmed = true;
            window()->close();
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// True means the event is dealt with, even when the drag was refused, so it goes no further. Other
// event types return false and reach the canvas as usual.
bool EditorWorkspace::handleCanvasDrop(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
        // both cases. source() is non-null only for a drag begun inside this application, and
        // droppedGraphicType() is told which it is.
        auto *drag = static_cast<QDropEvent *>(event);
        if (droppedGraphicType(*drag->mimeData(), m_factory, drag->source() != nullptr).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString type = droppedGraphicType(*drop->mimeData(), m_factory, drop->source() != nullptr);
        if (type.isEmpty())
            return true;
        // The position is in canvas widget coordinates, as dropAt() expects; the conversion to
        // page coordinates and the snapping happen there.
        dropAt(type, drop->position());
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

} // namespace velmora
