#pragma once

#include <QStringList>

#include <functional>

namespace velmora {

class BaseGraphic;
class BasePage;
class EditorSession;
class PageEditState;

// What the editor does to the current page's selection, for the keyboard and
// the canvas menu alike. Edits go through the page's undoable operations and
// leave read-only pages alone.
class SelectionCommands
{
public:
    explicit SelectionCommands(EditorSession &session);

    // The current page when it may be edited.
    BasePage *editablePage() const;
    PageEditState *editState() const;
    QStringList selectedIds() const;

    void copy();
    void cut();
    // Pastes this window's copy, or a newer one another window put on the system clipboard.
    void paste();
    bool canPaste() const;
    void deleteSelection();
    // "left", "right", "top", "bottom", "center" or "middle"; "horizontal" or "vertical".
    void align(const QString &alignment);
    void distribute(const QString &direction);
    // "width", "height" or "size".
    void matchSize(const QString &dimension);
    void adjustSpacing(double spacing, const QString &direction);
    // "grid", "flow" or "circle".
    void autoLayout(const QString &type);
    // The first selected graphic, or its whole group.
    void duplicate();
    void selectAll();
    void clearSelection();
    // One undoable step; locked graphics stay where they are.
    void moveSelection(double dx, double dy);
    void group();
    // The group of the last selected id (or that id when it is a group).
    void ungroup();
    // Applied to the first selected graphic.
    void restackFirst(void (*operation)(BasePage &, const QString &));
    // One graphic flips; several all unlock (show) when any is locked (hidden), else all lock (hide).
    void toggleLock();
    void toggleVisibility();
    // The selection lies in a group, or is one.
    bool selectionInGroup() const;

private:
    void publishClipboard();
    void flip(const std::function<bool(const BaseGraphic &)> &isOn,
              const std::function<void(BasePage &, const QString &, bool)> &setOn);

    EditorSession &m_session;
};

} // namespace velmora
