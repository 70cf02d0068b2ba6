#include "editor/workspace/editor_workspace.h"

#include "core/document/project_document.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "editor/canvas/canvas_page_binding.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/tools/interaction/canvas_interaction.h"
#include "editor/tools/snapping/smart_align_manager.h"
#include "editor/workspace/component_library.h"
#include "editor/workspace/dialog_service.h"
#include "editor/workspace/library_drop.h"
#include "editor/workspace/page_tab_bar.h"
#include "stores/page_store.h"
#include "theme/message_catalog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora {

EditorWorkspace::EditorWorkspace(PageService &pages, const QString &projectId, const GraphicFactory &factory,
                                 DialogService &dialogs, QWidget *parent)
    : QWidget(parent)
    , m_pages(pages)
    , m_factory(factory)
    , m_dialogs(dialogs)
    , m_bus(std::make_unique<EventBus>())
    , m_store(std::make_unique<PageStore>(m_bus.get(), &factory))
    , m_document(std::make_unique<ProjectDocument>(pages, *m_store, projectId, m_bus.get(), &factory))
    , m_align(std::make_unique<SmartAlignManager>())
{
    setObjectName(QStringLiteral("editorWorkspace"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildHeader();
    layout->addWidget(m_header);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(true);
    m_library = new ComponentLibrary(factory, splitter);
    m_library->setMinimumWidth(160);

    auto *centre = new QWidget(splitter);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->setSpacing(0);
    m_tabs = new PageTabBar(*m_store, centre);
    centreLayout->addWidget(m_tabs);

    m_readOnlyBanner = new QWidget(centre);
    auto *bannerLayout = new QHBoxLayout(m_readOnlyBanner);
    bannerLayout->addWidget(new QLabel(msg(QStringLiteral("editor.document.readFailed")), m_readOnlyBanner), 1);
    auto *retry = new QPushButton(msg(QStringLiteral("editor.document.retry")), m_readOnlyBanner);
    bannerLayout->addWidget(retry);
    m_readOnlyBanner->hide();
    centreLayout->addWidget(m_readOnlyBanner);

    m_scroll = new QScrollArea(centre);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_canvas = new CanvasWidget;
    m_canvas->setAcceptDrops(true);
    m_canvas->setMouseTracking(true);
    m_canvas->installEventFilter(this);
    m_canvas->setGrid(true, DROP_GRID);
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    centreLayout->addWidget(m_scroll, 1);
    splitter->addWidget(m_library);
    splitter->addWidget(centre);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 1000});
    layout->addWidget(splitter, 1);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("editorStatus"));
    m_status->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(m_status);

    m_binding = new CanvasPageBinding(*m_canvas, *m_bus, this);
    connect(m_store.get(), &PageStore::currentPageChanged, this, &EditorWorkspace::currentPageChanged);
    connect(m_document.get(), &ProjectDocument::pageLoaded, this, [this](const QString &id) {
        if (id == m_store->currentPageId())
            currentPageChanged(id);
    });
    connect(m_document.get(), &ProjectDocument::pageLoadFailed, this, &EditorWorkspace::updateReadOnlyBanner);
    connect(m_document.get(), &ProjectDocument::saveStatusChanged, this, &EditorWorkspace::updateStatus);
    connect(m_store.get(), &PageStore::openPagesChanged, this, &EditorWorkspace::updateStatus);
    connect(retry, &QPushButton::clicked, this, [this] {
        m_document->retryLoad(m_store->currentPageId(), [this](const Status &) { updateReadOnlyBanner(); });
    });
    connect(m_tabs, &PageTabBar::closeRequested, this, &EditorWorkspace::closePageTab);
    connect(m_tabs, &PageTabBar::contextMenuRequested, this, &EditorWorkspace::showPageMenu);
    currentPageChanged(m_store->currentPageId());
    updateStatus();
}

EditorWorkspace::~EditorWorkspace()
{
    // The canvas and its binding refer to the bus and pages; they go before them.
    m_canvas->removeEventFilter(this);
    m_interaction.reset();
    delete m_binding;
    delete m_scroll;
}

void EditorWorkspace::buildHeader()
{
    m_header = new QToolBar(this);
    m_header->setObjectName(QStringLiteral("editorHeader"));
    m_title = new QLabel(QStringLiteral("  XQ-SCADA  "), m_header);
    m_title->setObjectName(QStringLiteral("editorTitle"));
    m_header->addWidget(m_title);
    m_header->addSeparator();
    auto add = [this](const char *key, const QKeySequence &keys, auto slot) {
        QAction *action = m_header->addAction(msg(QString::fromLatin1(key)));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("editor.menu.save", QKeySequence::Save, [this] { save(); });
    add("editor.menu.undo", QKeySequence::Undo, [this] {
        if (BasePage *page = m_store->currentPage())
            page->undo();
    });
    add("editor.menu.redo", QKeySequence::Redo, [this] {
        if (BasePage *page = m_store->currentPage())
            page->redo();
    });
    m_header->addSeparator();
    add("editor.menu.newPage", QKeySequence(), [this] {
        m_document->addPage(msg(QStringLiteral("editor.page.defaultName")));
    });
    add("editor.menu.renamePage", QKeySequence(Qt::Key_F2), [this] { renamePageInteractively(m_store->currentPageId()); });
}

void EditorWorkspace::open()
{
    m_status->setText(msg(QStringLiteral("editor.document.opening")));
    m_document->open([this](const Status &status) {
        if (!status.ok())
            m_status->setText(msg(QStringLiteral("editor.document.openFailed")) + QStringLiteral(": ") + status.error());
        else
            updateStatus();
    });
}

void EditorWorkspace::save()
{
    m_document->saveAll([this](const Status &status) {
        m_status->setText(msg(status.ok() ? QStringLiteral("editor.saveSuccess") : QStringLiteral("editor.saveFailedRetry")));
    });
}

QString EditorWorkspace::statusText() const
{
    return m_status->text();
}

void EditorWorkspace::updateStatus()
{
    switch (m_document->saveStatus()) {
    case ProjectDocument::SaveStatus::Saving:
        m_status->setText(msg(QStringLiteral("editor.status.saving")));
        return;
    case ProjectDocument::SaveStatus::Error:
        m_status->setText(msg(QStringLiteral("editor.saveFailedRetry")));
        return;
    default:
        break;
    }
    const int dirty = int(m_document->dirtyPageIds().size());
    m_status->setText(dirty == 0 ? msg(QStringLiteral("editor.status.allSaved"))
                                 : msg(QStringLiteral("editor.status.unsaved")).arg(dirty));
}

void EditorWorkspace::currentPageChanged(const QString &pageId)
{
    BasePage *page = m_store->page(pageId);
    m_interaction.reset();
    m_binding->setPage(page);
    if (page && !m_document->isLazy(pageId))
        m_interaction = std::make_unique<CanvasInteraction>(*page, *m_align);
    updateReadOnlyBanner();
}

void EditorWorkspace::updateReadOnlyBanner()
{
    m_readOnlyBanner->setVisible(m_document->isReadOnly(m_store->currentPageId()));
}

void EditorWorkspace::closePageTab(const QString &pageId)
{
    BasePage *page = m_store->page(pageId);
    if (!page)
        return;
    if (page->isDirty()) {
        const SaveChoice choice = m_dialogs.showConfirmSave(msg(QStringLiteral("editor.dialog.unsavedTitle")),
                                                            msg(QStringLiteral("editor.dialog.unsavedPage")).arg(page->name()));
        if (choice == SaveChoice::Cancel)
            return;
        if (choice == SaveChoice::Save) {
            // The page being closed is saved, whichever page is current.
            m_document->save({pageId}, [this, pageId](const Status &status) {
                if (status.ok())
                    m_store->closePage(pageId);
                else
                    m_dialogs.showError(msg(QStringLiteral("editor.saveFailedRetry")));
            });
            return;
        }
    }
    m_store->closePage(pageId);
}

void EditorWorkspace::renamePageInteractively(const QString &pageId)
{
    BasePage *page = m_store->page(pageId);
    if (!page)
        return;
    const std::optional<QString> name = m_dialogs.showPrompt(msg(QStringLiteral("editor.page.renameTitle")),
                                                             msg(QStringLiteral("editor.page.nameLabel")), page->name());
    if (!name || *name == page->name())
        return;
    m_document->renamePage(pageId, *name, [this](const Status &status) {
        if (!status.ok())
            m_dialogs.showError(msg(QStringLiteral("editor.page.renameFailed")) + QStringLiteral(": ") + status.error());
    });
}

void EditorWorkspace::deletePageInteractively(const QString &pageId)
{
    BasePage *page = m_store->page(pageId);
    if (!page || m_store->pages().size() <= 1)
        return;
    if (!m_dialogs.showConfirm(msg(QStringLiteral("editor.page.deleteTitle")),
                               msg(QStringLiteral("editor.page.deleteConfirm")).arg(page->name())))
        return;
    m_document->deletePage(pageId, [this](const Status &status) {
        if (!status.ok())
            m_dialogs.showError(status.error());
    });
}

void EditorWorkspace::showPageMenu(const QString &pageId, const QPoint &globalPos)
{
    QMenu menu(this);
    menu.addAction(msg(QStringLiteral("editor.page.rename")), this, [this, pageId] { renamePageInteractively(pageId); });
    menu.addAction(msg(QStringLiteral("editor.page.close")), this, [this, pageId] { closePageTab(pageId); });
    menu.addAction(msg(QStringLiteral("editor.page.delete")), this, [this, pageId] { deletePageInteractively(pageId); });
    menu.exec(globalPos);
}

void EditorWorkspace::requestClose(std::function<void()> proceed)
{
    const QStringList dirty = m_document->dirtyPageIds();
    if (dirty.isEmpty()) {
        proceed();
        return;
    }
    const SaveChoice choice = m_dialogs.showConfirmSave(msg(QStringLiteral("editor.dialog.unsavedTitle")),
                                                        msg(QStringLiteral("editor.dialog.unsavedWindow")).arg(dirty.size()));
    if (choice == SaveChoice::Cancel)
        return;
    if (choice == SaveChoice::Discard) {
        proceed();
        return;
    }
    m_document->save(dirty, [this, proceed](const Status &status) {
        if (status.ok())
            proceed();
        else
            m_dialogs.showError(msg(QStringLiteral("editor.saveFailedRetry")));
    });
}

QString EditorWorkspace::dropAt(const QString &type, QPointF canvasPos)
{
    BasePage *page = m_store->currentPage();
    const QString pageId = m_store->currentPageId();
    if (!page || m_document->isLazy(pageId) || m_document->isReadOnly(pageId))
        return {};
    const Result<QString> id = dropGraphic(*page, m_factory, type, m_canvas->widgetToPage(canvasPos), DROP_GRID);
    if (!id.ok()) {
        m_dialogs.showError(id.error());
        return {};
    }
    return id.value();
}

void EditorWorkspace::showEvent(QShowEvent *event)
{
    // Closing the window must ask about unsaved pages first.
    window()->installEventFilter(this);
    QWidget::showEvent(event);
}

bool EditorWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas && handleCanvasEvent(event))
        return true;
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

bool EditorWorkspace::handleCanvasEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (droppedGraphicType(*drag->mimeData(), m_factory).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString type = droppedGraphicType(*drop->mimeData(), m_factory);
        if (type.isEmpty())
            return true;
        dropAt(type, drop->position());
        drop->acceptProposedAction();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (!m_interaction || m_document->isReadOnly(m_store->currentPageId()))
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_interaction->setView(m_canvas->zoom(), m_canvas->pageRectInWidget().topLeft());
        const PointerEvent pointer{mouse->position(), bool(mouse->modifiers() & Qt::ShiftModifier),
                                   bool(mouse->modifiers() & Qt::ControlModifier),
                                   bool(mouse->buttons() & Qt::LeftButton) || mouse->button() == Qt::LeftButton};
        if (event->type() == QEvent::MouseButtonPress)
            m_interaction->press(pointer);
        else if (event->type() == QEvent::MouseMove)
            m_interaction->move(pointer);
        else
            m_interaction->release(pointer);
        const InteractionOverlay overlay = m_interaction->overlay();
        m_canvas->setRubberBand(overlay.rubberBand);
        m_canvas->setHoveredGraphic(overlay.hoveredId);
        m_canvas->requestDraw();
        return true;
    }
    default:
        return false;
    }
}

} // namespace velmora
