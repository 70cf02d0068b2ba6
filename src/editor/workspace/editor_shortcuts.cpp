#include "editor/workspace/editor_shortcuts.h"

#include "core/graphics/editor_events.h"
#include "core/page/base_page.h"
#include "core/page/page_groups.h"
#include "core/page/page_zorder.h"
#include "document/editor_session.h"
#include "document/project_document.h"
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"
#include "editor/tools/keyboard/keyboard_service.h"
#include "stores/config_store.h"
#include "stores/default_shortcuts.h"
#include "stores/graphic_store.h"
#include "stores/page_edit_state.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

#include <QApplication>
#include <QWidget>
#include <QJsonArray>

#include <algorithm>

namespace velmora {
namespace {
const QString kArrowMoveBatch = QStringLiteral("移动图元");
}

EditorShortcuts::EditorShortcuts(EditorSession &session, ConfigStore &config, QWidget &scope, QWidget &canvas,
                                 CanvasInteractionBinder &pointer) :
    QObject(&scope),
    m_session(session),
    m_config(config),
    m_scope(scope),
    m_canvas(canvas),
    m_pointer(pointer)
{
    registerAll();
    connect(&m_config, &ConfigStore::configChanged, this, [this](const QString &section) {
        if (section == QLatin1String("shortcuts") || section == QLatin1String("all"))
            KeyboardService::instance().updateShortcuts(m_config.getAllShortcuts());
    });
}

EditorShortcuts::~EditorShortcuts()
{
    KeyboardService::instance().unregisterScope(&m_scope);
}

void EditorShortcuts::registerAll()
{
    const auto onPage = [this](void (BasePage::*operation)()) {
        return [this, operation] {
            if (BasePage *page = editablePage())
                (page->*operation)();
        };
    };
    const auto onCanvas = [this](void (GraphicStore::*operation)()) {
        return [this, operation] {
            if (canvasHasFocus() && editablePage())
                (m_session.graphics().*operation)();
        };
    };
    const auto move = [this](double dx, double dy) { return [this, dx, dy] { moveSelection(dx, dy); }; };
    const auto restack = [this](void (*operation)(BasePage &, const QString &)) {
        return [this, operation] { restackFirst(operation); };
    };
    const auto emitEvent = [this](const QString &event) {
        return [this, event] { m_session.bus().emitEvent(event, {}); };
    };
    const QHash<QString, KeyboardService::Handler> handlers{
        {QStringLiteral("clearSelection"), [this] { clearSelection(); }},
        {QStringLiteral("deleteSelection"), [this] { deleteSelection(); }},
        {QStringLiteral("deleteSelectionBackspace"), [this] { deleteSelection(); }},
        {QStringLiteral("copy"),
         [this] {
             if (canvasHasFocus())
                 m_session.graphics().copy();
         }},
        {QStringLiteral("cut"), onCanvas(&GraphicStore::cut)},
        {QStringLiteral("paste"),
         [this] {
             if (canvasHasFocus() && editablePage())
                 m_session.graphics().paste();
         }},
        {QStringLiteral("duplicate"), [this] { duplicate(); }},
        {QStringLiteral("undo"), onPage(&BasePage::undo)},
        {QStringLiteral("redoY"), onPage(&BasePage::redo)},
        {QStringLiteral("redoZ"), onPage(&BasePage::redo)},
        {QStringLiteral("selectAll"), [this] { selectAll(); }},
        {QStringLiteral("deselectAll"),
         [this] {
             if (PageEditState *edit = editState())
                 edit->clearSelection();
         }},
        {QStringLiteral("moveUp"), move(0, -SMALL_STEP)},
        {QStringLiteral("moveDown"), move(0, SMALL_STEP)},
        {QStringLiteral("moveLeft"), move(-SMALL_STEP, 0)},
        {QStringLiteral("moveRight"), move(SMALL_STEP, 0)},
        {QStringLiteral("moveUpLarge"), move(0, -LARGE_STEP)},
        {QStringLiteral("moveDownLarge"), move(0, LARGE_STEP)},
        {QStringLiteral("moveLeftLarge"), move(-LARGE_STEP, 0)},
        {QStringLiteral("moveRightLarge"), move(LARGE_STEP, 0)},
        {QStringLiteral("group"),
         [this] {
             PageEditState *edit = editState();
             if (edit && editablePage() && edit->selectedGraphicIds().size() > 1)
                 edit->groupGraphics(edit->selectedGraphicIds());
         }},
        {QStringLiteral("ungroup"), [this] { ungroup(); }},
        {QStringLiteral("bringForward"), restack(&page_zorder::bringForward)},
        {QStringLiteral("sendBackward"), restack(&page_zorder::sendBackward)},
        {QStringLiteral("bringToFront"), restack(&page_zorder::bringToFront)},
        {QStringLiteral("sendToBack"), restack(&page_zorder::sendToBack)},
        {QStringLiteral("save"), emitEvent(EditorCommands::SAVE_PAGE)},
        {QStringLiteral("saveAll"), emitEvent(EditorCommands::SAVE_ALL_PAGES)},
        {QStringLiteral("previewInNewTab"), emitEvent(EditorCommands::PREVIEW_IN_NEW_TAB)},
    };
    QJsonArray table = m_config.getAllShortcuts();
    if (table.isEmpty())
        table = defaultShortcuts();
    KeyboardService::instance().registerShortcuts(table, &m_scope, handlers);
}

BasePage *EditorShortcuts::editablePage() const
{
    BasePage *page = m_session.pages().currentPage();
    return page && !m_session.document().isReadOnly(page->id()) ? page : nullptr;
}

PageEditState *EditorShortcuts::editState() const
{
    return m_session.selections().of(m_session.pages().currentPage());
}

bool EditorShortcuts::canvasHasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == &m_canvas || m_canvas.isAncestorOf(focus));
}

void EditorShortcuts::clearSelection()
{
    if (m_pointer.handleEscape())
        return;
    if (PageEditState *edit = editState())
        edit->clearSelection();
}

void EditorShortcuts::deleteSelection()
{
    PageEditState *edit = editState();
    if (edit && canvasHasFocus() && editablePage())
        edit->deleteSelectedGraphics();
}

void EditorShortcuts::duplicate()
{
    PageEditState *edit = editState();
    if (!edit || !editablePage() || edit->selectedGraphicIds().isEmpty())
        return;
    const QString first = edit->selectedGraphicIds().first();
    if (const QString groupId = edit->page().groupManager().getGroupForGraphic(first); !groupId.isEmpty())
        m_session.graphics().duplicateGroup(groupId);
    else
        m_session.graphics().duplicateGraphic(first);
}

void EditorShortcuts::selectAll()
{
    PageEditState *edit = editState();
    if (!edit)
        return;
    QStringList ids;
    for (const GraphicPtr &graphic : edit->page().graphics())
        ids.append(graphic->id());
    edit->selectMultipleGraphics(ids);
}

// One undoable step per key press; locked graphics stay where they are.
void EditorShortcuts::moveSelection(double dx, double dy)
{
    BasePage *page = editablePage();
    PageEditState *edit = editState();
    if (!page || !edit || edit->selectedGraphicIds().isEmpty())
        return;
    const QStringList ids = edit->selectedGraphicIds();
    const GroupManager &groups = page->groupManager();
    const QString groupId = groups.getGroupForGraphic(ids.first());
    const bool wholeGroup = ids.size() > 1 && !groupId.isEmpty()
                            && std::all_of(ids.begin(), ids.end(),
                                           [&](const QString &id) { return !groups.getGroupForGraphic(id).isEmpty(); });
    if (wholeGroup) {
        page_groups::moveGroup(*page, groupId, dx, dy);
        return;
    }
    page->startBatch(kArrowMoveBatch);
    for (const GraphicPtr &graphic : edit->selectedGraphics()) {
        const QPointF at = graphic->getPosition();
        page->moveGraphic(graphic->id(), at.x() + dx, at.y() + dy);
    }
    page->endBatch();
}

void EditorShortcuts::ungroup()
{
    BasePage *page = editablePage();
    PageEditState *edit = editState();
    if (!page || !edit || edit->selectedGraphicIds().isEmpty())
        return;
    const QString last = edit->selectedGraphicIds().last();
    const GroupManager &groups = page->groupManager();
    const QString groupId = groups.getGroup(last) ? last : groups.getGroupForGraphic(last);
    if (!groupId.isEmpty())
        edit->ungroupGraphic(groupId);
}

void EditorShortcuts::restackFirst(void (*operation)(BasePage &, const QString &))
{
    BasePage *page = editablePage();
    PageEditState *edit = editState();
    if (page && edit && !edit->selectedGraphicIds().isEmpty())
        operation(*page, edit->selectedGraphicIds().first());
}

} // namespace velmora
