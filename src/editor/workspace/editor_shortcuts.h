#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace velmora {

class BasePage;
class CanvasInteractionBinder;
class ConfigStore;
class EditorSession;
class PageEditState;

// The editing shortcuts of one editor (the user's table from the settings,
// defaults otherwise), dispatched by the keyboard service while the focus is
// inside `scope`. Edits go through the page's undoable operations and leave
// read-only pages alone; delete, copy, cut and paste act only while the canvas
// has the focus, so they never take a panel's keys.
class EditorShortcuts : public QObject
{
    Q_OBJECT
public:
    EditorShortcuts(EditorSession &session, ConfigStore &config, QWidget &scope, QWidget &canvas,
                    CanvasInteractionBinder &pointer);
    ~EditorShortcuts() override;

    static constexpr double SMALL_STEP = 1;
    static constexpr double LARGE_STEP = 10;

private:
    void registerAll();
    BasePage *editablePage() const;
    PageEditState *editState() const;
    bool canvasHasFocus() const;

    void clearSelection();
    void deleteSelection();
    void duplicate();
    void selectAll();
    void moveSelection(double dx, double dy);
    void ungroup();
    void restackFirst(void (*operation)(BasePage &, const QString &));

    EditorSession &m_session;
    ConfigStore &m_config;
    QWidget &m_scope;
    QWidget &m_canvas;
    CanvasInteractionBinder &m_pointer;
};

} // namespace velmora
