// The layer panel's toolbar, multi-selection bar, row menu and prompts.
#include "editor/tools/panels/layer_panel.h"

#include "core/page/base_page.h"
#include "editor/tools/panels/layer_tree_model.h"
#include "stores/page_edit_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace velmora {

// Creates a button that runs its action through act(), adds it to the row and returns it for
// further setup. The click handler keeps its own copy of the action, because the button outlives
// this call.
QToolButton *LayerPanel::actionButton(const QString &symbol, const QString &tooltip, QBoxLayout *row,
                                      const LayerAction &action)
{
    QToolButton *button = headerButton(symbol, tooltip, this);
    connect(button, &QToolButton::clicked, this, [this, action] { act(action); });
    row->addWidget(button);
    return button;
}

// Needs the panel's QVBoxLayout to be installed already, as the cast at the end relies on it. The
// title stays blank until refresh() fills in the name and count.
void LayerPanel::buildHeader()
{
    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    header->addWidget(m_title, 1);
    auto add = [&](const QString &symbol, const QString &tooltip, const LayerAction &action) {
        return actionButton(symbol, tooltip, header, action);
    };
    // Connected straight to refresh() instead of going through act(): there is no manager action
    // to run, and it works without a page too.
    QToolButton *reload = headerButton(QStringLiteral("⟳"), text("layerPanel.refresh", "Refresh Layers"), this);
    connect(reload, &QToolButton::clicked, this, &LayerPanel::refresh);
    header->addWidget(reload);
    add(QStringLiteral("🔒"), text("layerPanel.lockUnlockAll", "Lock/Unlock All Layers"),
        [](LayerManager &layers) { layers.toggleAllLocked(); });
    add(QStringLiteral("👁️"), text("layerPanel.showHideAll", "Show/Hide All Layers"),
        [](LayerManager &layers) { layers.toggleAllVisible(); });
    // Kept in a member so that updateSelectionBar() can disable it while nothing is selected.
    m_deleteSelected = add(QStringLiteral("🗑️"), text("layerPanel.deleteSelected", "Delete Selected Layers"),
                           [](LayerManager &layers) { layers.deleteSelection(); });
    static_cast<QVBoxLayout *>(layout())->addLayout(header);
}

// Adding the buttons to the bar's layout makes them children of m_selectionBar, so hiding that one
// widget hides them together.
void LayerPanel::buildSelectionBar()
{
    m_selectionBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_selectionBar);
    bar->setContentsMargins(0, 0, 0, 0);
    m_selectionCount = new QLabel(m_selectionBar);
    bar->addWidget(m_selectionCount, 1);
    // Symbols keep the bar as narrow as the side panel; the tooltips name them.
    auto add = [&](const QString &symbol, const QString &tooltip, const LayerAction &action) {
        return actionButton(symbol, tooltip, bar, action);
    };
    add(QStringLiteral("🗑️"), text("layerPanel.delete", "Delete"),
        [](LayerManager &layers) { layers.deleteSelection(); });
    add(QStringLiteral("🔒"), text("layerPanel.lock", "Lock"),
        [](LayerManager &layers) { layers.setSelectionLocked(true); });
    add(QStringLiteral("🔓"), text("layerPanel.unlock", "Unlock"),
        [](LayerManager &layers) { layers.setSelectionLocked(false); });
    add(QStringLiteral("🙈"), text("layerPanel.hide", "Hide"),
        [](LayerManager &layers) { layers.setSelectionVisible(false); });
    add(QStringLiteral("👁️"), text("layerPanel.show", "Show"),
        [](LayerManager &layers) { layers.setSelectionVisible(true); });
    const QString createGroup = text("layerPanel.createGroup", "Create Group");
    // Unlike its neighbours this button carries a word beside the symbol, so it is switched to
    // show text.
    add(QStringLiteral("📁 ") + createGroup, createGroup, [](LayerManager &layers) {
        layers.groupSelection();
    })->setToolButtonStyle(Qt::ToolButtonTextOnly);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_selectionBar);
}

// With nothing selected, delete is disabled and the bar hidden. One graphic enables delete but
// leaves the bar hidden, and from two on the bar shows, for example, "2 selected". The count is
// the page's whole selection, including graphics the search leaves out.
void LayerPanel::updateSelectionBar()
{
    const int selected = m_edit ? int(m_edit->selectedGraphicIds().size()) : 0;
    m_deleteSelected->setEnabled(selected > 0);
    m_selectionBar->setVisible(selected > 1);
    m_selectionCount->setText(text("layerPanel.selectedCount", "%1 selected").arg(selected));
}

// Returns null when there is no page or no graphic with this id. The menu has no parent, so the
// returned pointer owns it and its actions.
std::unique_ptr<QMenu> LayerPanel::createRowMenu(const QString &graphicId)
{
    const GraphicPtr g = page() ? page()->findGraphicById(graphicId) : nullptr;
    if (!g)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    auto add = [&](const QString &label, const std::function<void(LayerManager &)> &action) {
        QAction *item = menu->addAction(label);
        connect(item, &QAction::triggered, this, [this, action] { act(action); });
        return item;
    };
    // The actions capture this copy, not the parameter: showRowMenu() passes a temporary string
    // that is gone by the time the menu runs.
    const QString id = graphicId;
    add(text("layerPanel.duplicate", "Duplicate"), [id](LayerManager &layers) { layers.duplicate(id); });
    // Bypasses add() because the name has to be asked for before there is an action to run.
    connect(menu->addAction(text("layerPanel.rename", "Rename")), &QAction::triggered, this,
            [this, id] { promptRename(id); });
    // A found graphic implies a page, so m_edit is set here. Grouping takes the whole selection,
    // not just the clicked row.
    if (m_edit->selectedGraphicIds().size() > 1)
        add(text("layerPanel.group", "Group"), [](LayerManager &layers) { layers.groupSelection(); });
    menu->addSeparator();
    add(text("layerPanel.moveToTop", "Bring to Front"), [id](LayerManager &layers) { layers.bringToFront(id); });
    add(text("layerPanel.moveUp", "Bring Forward"), [id](LayerManager &layers) { layers.bringForward(id); });
    add(text("layerPanel.moveDown", "Send Backward"), [id](LayerManager &layers) { layers.sendBackward(id); });
    add(text("layerPanel.moveToBottom", "Send to Back"), [id](LayerManager &layers) { layers.sendToBack(id); });
    menu->addSeparator();
    // The label comes from the state when the menu is built, while the action toggles whatever
    // state holds when it is triggered.
    add(g->getLocked() ? text("layerPanel.unlock", "Unlock") : text("layerPanel.lock", "Lock"),
        [id](LayerManager &layers) { layers.toggleLocked(id); });
    add(g->getVisible() ? text("layerPanel.hide", "Hide") : text("layerPanel.show", "Show"),
        [id](LayerManager &layers) { layers.toggleVisible(id); });
    menu->addSeparator();
    // Removes the clicked graphic by id, even when it isn't part of the selection.
    QAction *remove = add(text("layerPanel.delete", "Delete"),
                          [id](LayerManager &layers) { layers.removeAndSelectNext(id); });
    remove->setProperty("danger", true);
    return menu;
}

// Groups get no menu, since their actions sit in the row's button columns. The position is in
// viewport coordinates, which is what indexAt() takes and why the viewport does the mapping to the
// screen.
void LayerPanel::showRowMenu(const QPoint &pos)
{
    const QModelIndex index = tree()->indexAt(pos);
    if (!index.isValid() || index.data(LayerTreeModel::GroupRole).toBool())
        return;
    if (const std::unique_ptr<QMenu> menu = createRowMenu(index.data(LayerTreeModel::IdRole).toString()))
        menu->exec(tree()->viewport()->mapToGlobal(pos));
}

// Offers the current name for editing. No value from the prompt leaves the name alone, while an
// empty string counts as an answer and is passed on to the manager.
void LayerPanel::promptRename(const QString &graphicId)
{
    if (!m_layers)
        return;
    const std::optional<QString> name = m_prompt(text("layerPanel.rename", "Rename"),
                                                 text("layerPanel.renamePrompt", "Enter new name:"),
                                                 m_layers->nameOf(graphicId));
    if (name)
        act([&](LayerManager &layers) { layers.rename(graphicId, *name); });
}

// The group is looked up first, so an id that is no longer a group opens no prompt. The manager is
// checked by act().
void LayerPanel::promptRenameGroup(const QString &groupId)
{
    const auto group = page() ? page()->groupManager().getGroup(groupId) : std::nullopt;
    if (!group)
        return;
    const std::optional<QString> name = m_prompt(text("layerPanel.renameGroupTitle", "Rename Group"),
                                                 text("layerPanel.renameGroupPrompt", "Enter group name:"),
                                                 group->value(QStringLiteral("name")).toString());
    if (name)
        act([&](LayerManager &layers) { layers.renameGroup(groupId, *name); });
}

} // namespace velmora
