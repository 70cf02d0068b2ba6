/*
 * Builds the editor's top bar from the menu configuration and routes its menu items to handlers
 * registered by action name. Construction goes in a fixed order: the entry buttons with empty
 * menus, then the items without text, then retranslate, which writes the captions and fills the
 * library menu. An item stays disabled until setActionHandler supplies a function for its action.
 * Library entries take another path and emit libraryItemChosen with their type. A locale change
 * runs retranslate again.
 */
#include "editor/workspace/editor_header.h"

#include "editor/workspace/global_tools.h"
#include "editor/workspace/library_catalog.h"
#include "editor/workspace/menu_config.h"
#include "editor/workspace/user_menu.h"
#include "core/i18n/message_catalog.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace velmora {

EditorHeader::EditorHeader(const GraphicFactory &factory, GlobalTools *tools, QWidget *parent) :
    QFrame(parent),
    m_factory(factory),
    m_tools(tools)
{
    setObjectName(QStringLiteral("editorHeader"));
    setFixedHeight(HEIGHT);
    // Hides the small arrow Qt draws on tool buttons that have a menu.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    m_brand = new QLabel(this);
    m_brand->setObjectName(QStringLiteral("editorTitle"));
    QFont brandFont = m_brand->font();
    brandFont.setPixelSize(17);
    brandFont.setBold(true);
    m_brand->setFont(brandFont);
    row->addWidget(m_brand);
    row->addSpacing(12);
    for (const MenuEntryConfig &entry : menuConfig()) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("menu-") + QString::fromLatin1(entry.id));
        button->setAutoRaise(true);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(new QMenu(button));
        m_entries.insert(QString::fromLatin1(entry.id), button);
        row->addWidget(button);
    }
    row->addStretch(1);
    // The header becomes the parent and so the owner of the tools, which must not be null.
    m_tools->setParent(this);
    row->addWidget(m_tools);
    m_user = new UserMenu(this);
    row->addWidget(m_user);
    buildMenus();
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &EditorHeader::retranslate);
    retranslate();
}

void EditorHeader::buildMenus()
{
    for (const MenuEntryConfig &entry : menuConfig()) {
        // Finds the menu through m_entries, so the constructor must have created the buttons from
        // the same configuration first.
        QMenu *menu = this->menu(QString::fromLatin1(entry.id));
        for (const MenuItemConfig &item : entry.items) {
            const QString action = QString::fromLatin1(item.action);
            QAction *menuAction = menu->addAction(QString());
            menuAction->setData(QString::fromLatin1(item.id));
            // Kept apart from the text because retranslate overwrites the whole caption and needs
            // the glyph again.
            menuAction->setProperty("glyph", QString::fromUtf8(item.icon));
            // An empty string means no shortcut; the pointer itself must not be null.
            if (*item.shortcut) {
                menuAction->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
                menuAction->setShortcutContext(Qt::WindowShortcut);
                // A menu that is not open takes no shortcuts; the header carries them too.
                addAction(menuAction);
            }
            menuAction->setEnabled(false);
            // Captures the action name, not a handler, so a handler set or replaced later takes
            // effect without reconnecting.
            connect(menuAction, &QAction::triggered, this, [this, action] { runAction(action); });
            m_actions.insert(action, menuAction);
        }
    }
}

QMenu *EditorHeader::menu(const QString &entryId) const
{
    QToolButton *button = m_entries.value(entryId);
    return button ? button->menu() : nullptr;
}

void EditorHeader::setActionHandler(const QString &action, std::function<void()> handler)
{
    // An empty function disables the items again. The handler is tested here, before the move
    // below empties it.
    for (QAction *menuAction : m_actions.values(action))
        menuAction->setEnabled(bool(handler));
    m_handlers.insert(action, std::move(handler));
}

QList<QAction *> EditorHeader::actionsFor(const QString &action) const
{
    return m_actions.values(action);
}

void EditorHeader::runAction(const QString &action)
{
    // value gives a copy, so a handler may replace itself while it runs; an unknown action yields
    // an empty function and nothing happens.
    if (const auto handler = m_handlers.value(action))
        handler();
}

void EditorHeader::rebuildLibraryMenu()
{
    // Requires an entry with the id "general" in the menu configuration, since the result is used
    // unchecked.
    QMenu *general = menu(QStringLiteral("general"));
    general->clear();
    const auto addItems = [this](QMenu *target, const std::vector<LibraryItem> &items) {
        for (const LibraryItem &item : items) {
            const QString type = item.type;
            // The type is copied into the lambda, which outlives this loop and its items.
            target->addAction(item.label, this, [this, type] { emit libraryItemChosen(type); });
        }
    };
    for (const LibraryCategory &primary : libraryCatalog(m_factory)) {
        QMenu *primaryMenu = general->addMenu(primary.label);
        for (const LibraryCategory &secondary : primary.children)
            addItems(primaryMenu->addMenu(secondary.label), secondary.items);
        addItems(primaryMenu, primary.items);
    }
}

void EditorHeader::retranslate()
{
    m_brand->setText(msg(QStringLiteral("editor.brand")));
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // The entry id completes the message key, so "general" reads "menu.general".
        it.value()->setText(msg(QStringLiteral("menu.") + it.key()));
        for (QAction *menuAction : it.value()->menu()->actions()) {
            const QString itemId = menuAction->data().toString();
            // Only configured items carry an id. Library submenus have none and are skipped here.
            if (!itemId.isEmpty())
                menuAction->setText(menuAction->property("glyph").toString() + u' '
                                    + msg(QStringLiteral("menu.") + itemId));
        }
    }
    // Library entries get their captions by being built again, not by being renamed.
    rebuildLibraryMenu();
}

} // namespace velmora
