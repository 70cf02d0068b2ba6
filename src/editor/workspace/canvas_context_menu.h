#pragma once

#include "core/base/result.h"
#include "editor/workspace/selection_commands.h"

#include <QObject>

#include <functional>

class QMenu;
class QWidget;

namespace velmora {

class DialogService;
class EditorSession;

// The canvas's right-click menu. It acts on the selection as it is (a right
// click selects nothing) and offers what applies to it, or, with nothing
// selected, pasting and exporting the page. Exports go through the native
// file dialog as JSON, PNG or SVG (by the chosen name's extension).
class CanvasContextMenu : public QObject
{
    Q_OBJECT
public:
    using ShowStatus = std::function<void(const QString &text)>;

    CanvasContextMenu(EditorSession &session, DialogService &dialogs, QWidget &canvas, ShowStatus showStatus);

    // The menu for the current selection, owned by the caller.
    QMenu *build(QWidget *parent);

    void exportGraphicData();
    void exportSceneData();
    void exportSceneImage();
    void exportSelectionImage();
    void copySelectionImage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addSelectionEntries(QMenu &menu);
    // Several selected: match sizes, equal spacing, automatic layouts.
    QMenu *arrangeMenu(QMenu &parent);
    void askSpacing(const QString &direction);
    void confirmDelete();
    // Asks for a file; false when cancelled or the write failed (reported).
    bool save(const QString &suggestedName, const std::function<Result<QByteArray>(bool svg)> &content);
    void reportFailure(const QString &messageKey);

    EditorSession &m_session;
    DialogService &m_dialogs;
    QWidget &m_canvas;
    ShowStatus m_showStatus;
    SelectionCommands m_commands;
};

} // namespace velmora
