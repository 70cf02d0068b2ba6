/*
 * Builds the tool bar from one static table of button groups and runs the handlers attached to the
 * buttons. The ids in the table are the keys of both the action map and the handler map, so the
 * rest of the editor addresses a button by its id alone. The constructor creates the actions,
 * setHandler() brings them to life, and the tool tips are fetched again whenever the locale
 * changes.
 */
#include "editor/workspace/editor_toolbar.h"

#include "core/i18n/message_catalog.h"

#include <QAction>

namespace velmora {

const std::vector<std::vector<EditorToolbar::Button>> &EditorToolbar::groups()
{
    // Built on the first call and shared by all tool bars. The order here is the display order,
    // and a new entry needs no other change in this class to get its button.
    static const std::vector<std::vector<Button>> table = {
        {{"preview", "editorTools.preview", "▶"},
         {"preview-in-new-tab", "editorTools.previewInNewTab", "↗"},
         {"export", "editorTools.export", "📤"}},
        {{"fit-to-window", "editorTools.fitToWindow", "⤢"},
         {"fit-to-content", "editorTools.fitToContent", "⊡"},
         {"grid", "editorTools.grid", "▦"},
         {"snap", "editorTools.snap", "🧲"},
         {"ruler", "editorTools.ruler", "📏"},
         {"reference-lines", "editorTools.referenceLines", "┼"},
         {"value-overlay", "editorTools.valueOverlay", "◉"}},
        {{"align-left", "editorTools.alignLeft", "⇤"},
         {"align-right", "editorTools.alignRight", "⇥"},
         {"align-top", "editorTools.alignTop", "⤒"},
         {"align-bottom", "editorTools.alignBottom", "⤓"},
         {"align-center", "editorTools.alignCenter", "↔"},
         {"align-middle", "editorTools.alignMiddle", "↕"},
         {"distribute-horizontal", "editorTools.distributeHorizontal", "⋯"},
         {"distribute-vertical", "editorTools.distributeVertical", "⋮"}},
        {{"undo", "editorTools.undo", "↶"},
         {"redo", "editorTools.redo", "↷"},
         {"format-painter", "editorTools.formatPainter", "🖌"}},
    };
    return table;
}

EditorToolbar::EditorToolbar(QWidget *parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("editorToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    bool first = true;
    for (const auto &group : groups()) {
        // Separators go between groups only: four groups give three, with none at the start.
        if (!first)
            addSeparator();
        first = false;
        for (const Button &button : group) {
            const QString id = QString::fromLatin1(button.id);
            QAction *action = addAction(QString::fromUtf8(button.glyph));
            action->setObjectName(id);
            action->setEnabled(false);
            // The handler is looked up at the click, so replacing it needs no new connection.
            // value() returns a copy, which keeps the closure alive even if it replaces itself
            // while it runs.
            connect(action, &QAction::triggered, this, [this, id] {
                if (const auto handler = m_handlers.value(id))
                    handler();
            });
            m_actions.insert(id, action);
        }
    }
    // The tool tips are set after the loop because retranslate() expects an action for every
    // button in the table.
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &EditorToolbar::retranslate);
    retranslate();
}

void EditorToolbar::setHandler(const QString &id, std::function<void()> handler)
{
    // An id that is not in the table is ignored and its handler is not stored.
    QAction *button = action(id);
    if (!button)
        return;
    // Tested before the move below, which gives the function away. An empty function turns the
    // button off again.
    button->setEnabled(bool(handler));
    m_handlers.insert(id, std::move(handler));
}

void EditorToolbar::setChecked(const QString &id, bool checked)
{
    if (QAction *button = action(id)) {
        // Only a checkable action shows a checked state, so this comes first. setChecked() does
        // not emit triggered, so showing a state does not run the button's handler.
        button->setCheckable(true);
        button->setChecked(checked);
    }
}

QStringList EditorToolbar::buttonIds() const
{
    QStringList ids;
    for (const auto &group : groups())
        for (const Button &button : group)
            ids << QString::fromLatin1(button.id);
    return ids;
}

void EditorToolbar::retranslate()
{
    for (const auto &group : groups())
        for (const Button &button : group)
            m_actions.value(QString::fromLatin1(button.id))->setToolTip(msg(QString::fromLatin1(button.titleKey)));
}

} // namespace velmora
