#pragma once

#include "editor/tools/layers/layer_rows.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

class BasePage;
class PageEditState;

// The layer operations of one page, free of widgets: the tree with its
// search, stacking order, lock and visibility of one graphic, of the
// selection or of all, names, copies, deletion and the group rows' actions.
// Every change goes through the page's own operations (and so its history);
// the layer panel is only a view over this class.
class LayerManager
{
public:
    explicit LayerManager(PageEditState &edit, TypeDisplayName displayName = {});

    BasePage &page() const { return m_page; }
    PageEditState &editState() const { return m_edit; }

    // Tree and search.
    std::vector<LayerRow> rows(const QString &query = {}) const;
    // The graphics the tree for `query` lists, in row order (group members included).
    QStringList listedGraphicIds(const QString &query = {}) const;
    QString nameOf(const QString &graphicId) const;

    // Stacking order; each is one entry, none when nothing moves.
    void bringToFront(const QString &id);
    void bringForward(const QString &id);
    void sendBackward(const QString &id);
    void sendToBack(const QString &id);
    // A row dropped on another row: the dragged graphic takes the target's
    // place. False when the drop moves nothing (same row, unknown, locked).
    bool dropOnto(const QString &draggedId, const QString &targetId);

    // Flags: one history entry per graphic changed.
    void toggleLocked(const QString &id);
    void toggleVisible(const QString &id);
    void setSelectionLocked(bool locked);
    void setSelectionVisible(bool visible);
    // Unlocks everything when anything is locked, else locks everything.
    void toggleAllLocked();
    // Shows everything when anything is hidden, else hides everything.
    void toggleAllVisible();

    // Names, copies, deletion.
    bool rename(const QString &id, const QString &name);
    void duplicate(const QString &id);
    // Removes the graphic and selects the one that now takes its place in the
    // stacking order (or the new top-most when it was the top).
    void removeAndSelectNext(const QString &id);
    void deleteSelection();
    // Groups the selection (two or more graphics); the new group's id.
    std::optional<QString> groupSelection();

    // Group rows.
    void toggleGroupLocked(const QString &groupId);
    void toggleGroupVisible(const QString &groupId);
    bool renameGroup(const QString &groupId, const QString &name);
    // Dissolves the group; its graphics stay.
    void dissolveGroup(const QString &groupId);

    // Selection from the rows.
    // Ctrl/Meta toggles the graphic; a plain click selects it (and its group).
    void clickRow(const QString &id, bool toggle);
    void setRowChecked(const QString &id, bool checked);
    void setAllSelected(const QStringList &listed, bool selected);
    bool allSelected(const QStringList &listed) const;

private:
    PageEditState &m_edit;
    BasePage &m_page;
    TypeDisplayName m_displayName;
};

} // namespace velmora
