/*
 * Ties the shortcut names of one editor to commands and registers them with the shared keyboard
 * service under the scope widget. The handlers are built once, in the constructor; a later change
 * of the settings only passes a new table to the service. Most handlers call SelectionCommands,
 * undo and redo go to the editable page, and saving and the preview in a new tab become events on
 * the session's bus. What a handler acts on is looked up when the key is pressed, not when it is
 * registered.
 */
#include "editor/workspace/editor_shortcuts.h"

#include "core/graphics/editor_events.h"
#include "core/page/base_page.h"
#include "core/page/page_zorder.h"
#include "document/editor_session.h"
#include "editor/tools/canvas_binding/canvas_interaction_binder.h"
#include "editor/tools/keyboard/keyboard_service.h"
#include "stores/config_store.h"
#include "stores/default_shortcuts.h"

#include <QApplication>
#include <QJsonArray>
#include <QWidget>

namespace velmora {

EditorShortcuts::EditorShortcuts(EditorSession &session, ConfigStore &config, QWidget &scope, QWidget &canvas,
                                 CanvasInteractionBinder &pointer) :
    QObject(&scope),
    m_session(session),
    m_config(config),
    m_scope(scope),
    m_canvas(canvas),
    m_pointer(pointer),
    m_commands(session)
{
    registerAll();
    connect(&m_config, &ConfigStore::configChanged, this, [this](const QString &section) {
        if (section == QLatin1String("shortcuts") || section == QLatin1String("all"))
            KeyboardService::instance().updateShortcuts(m_config.getAllShortcuts());
    });
}

EditorShortcuts::~EditorShortcuts()
{
    // The handlers capture this object, while the service is a singleton that lives on, so they
    // have to be withdrawn here.
    KeyboardService::instance().unregisterScope(&m_scope);
}

void EditorShortcuts::registerAll()
{
    using Command = void (SelectionCommands::*)();
    const auto run = [this](Command command) { return [this, command] { (m_commands.*command)(); }; };
    // The focus is tested inside the returned closure, at the key press; testing it here would
    // freeze the answer at registration time.
    const auto onCanvas = [this](Command command) {
        return [this, command] {
            if (canvasHasFocus())
                (m_commands.*command)();
        };
    };
    // The page is fetched anew for each press, so undo and redo follow a page switch. With no
    // editable page the key does nothing.
    const auto onPage = [this](void (BasePage::*operation)()) {
        return [this, operation] {
            if (BasePage *page = m_commands.editablePage())
                (page->*operation)();
        };
    };
    // y grows downwards, so up is negative: "moveUp" moves by (0, -1) and "moveDownLarge" by (0,
    // 10).
    const auto move = [this](double dx, double dy) { return [this, dx, dy] { m_commands.moveSelection(dx, dy); }; };
    const auto restack = [this](void (*operation)(BasePage &, const QString &)) {
        return [this, operation] { m_commands.restackFirst(operation); };
    };
    // The closure keeps its own copy of the event name, since the parameter is a reference that
    // ends with this call.
    const auto emitEvent = [this](const QString &event) {
        return [this, event] { m_session.bus().emitEvent(event, {}); };
    };
    const QHash<QString, KeyboardService::Handler> handlers{
        {QStringLiteral("clearSelection"),
         [this] {
             // One press does one thing: the escape handler is asked first, then the pointer
             // interaction, and the selection is cleared only when neither took the key.
             if (m_escape && m_escape())
                 return;
             if (!m_pointer.handleEscape())
                 m_commands.clearSelection();
         }},
        {QStringLiteral("deleteSelection"), onCanvas(&SelectionCommands::deleteSelection)},
        {QStringLiteral("deleteSelectionBackspace"), onCanvas(&SelectionCommands::deleteSelection)},
        {QStringLiteral("copy"), onCanvas(&SelectionCommands::copy)},
        {QStringLiteral("cut"), onCanvas(&SelectionCommands::cut)},
        {QStringLiteral("paste"), onCanvas(&SelectionCommands::paste)},
        {QStringLiteral("duplicate"), run(&SelectionCommands::duplicate)},
        {QStringLiteral("undo"), onPage(&BasePage::undo)},
        {QStringLiteral("redoY"), onPage(&BasePage::redo)},
        {QStringLiteral("redoZ"), onPage(&BasePage::redo)},
        {QStringLiteral("selectAll"), run(&SelectionCommands::selectAll)},
        {QStringLiteral("deselectAll"), run(&SelectionCommands::clearSelection)},
        {QStringLiteral("moveUp"), move(0, -SMALL_STEP)},
        {QStringLiteral("moveDown"), move(0, SMALL_STEP)},
        {QStringLiteral("moveLeft"), move(-SMALL_STEP, 0)},
        {QStringLiteral("moveRight"), move(SMALL_STEP, 0)},
        {QStringLiteral("moveUpLarge"), move(0, -LARGE_STEP)},
        {QStringLiteral("moveDownLarge"), move(0, LARGE_STEP)},
        {QStringLiteral("moveLeftLarge"), move(-LARGE_STEP, 0)},
        {QStringLiteral("moveRightLarge"), move(LARGE_STEP, 0)},
        {QStringLiteral("group"), run(&SelectionCommands::group)},
        {QStringLiteral("ungroup"), run(&SelectionCommands::ungroup)},
        {QStringLiteral("bringForward"), restack(&page_zorder::bringForward)},
        {QStringLiteral("sendBackward"), restack(&page_zorder::sendBackward)},
        {QStringLiteral("bringToFront"), restack(&page_zorder::bringToFront)},
        {QStringLiteral("sendToBack"), restack(&page_zorder::sendToBack)},
        {QStringLiteral("save"), emitEvent(EditorCommands::SAVE_PAGE)},
        {QStringLiteral("saveAll"), emitEvent(EditorCommands::SAVE_ALL_PAGES)},
        {QStringLiteral("previewInNewTab"), emitEvent(EditorCommands::PREVIEW_IN_NEW_TAB)},
    };
    // The handlers are matched to the table by name, so a table with no entries would leave the
    // editor without keys; the defaults stand in for it.
    QJsonArray table = m_config.getAllShortcuts();
    if (table.isEmpty())
        table = defaultShortcuts();
    KeyboardService::instance().registerShortcuts(table, &m_scope, handlers);
}

bool EditorShortcuts::canvasHasFocus() const
{
    // The focus widget is null while no widget of the program has the focus. isAncestorOf() is
    // false for the widget itself, so the canvas is compared separately from its children.
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == &m_canvas || m_canvas.isAncestorOf(focus));
}

} // namespace velmora
