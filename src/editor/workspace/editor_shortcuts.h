#pragma once

#include "editor/workspace/selection_commands.h"

#include <QObject>

#include <functional>

class QWidget;

namespace velmora {

class CanvasInteractionBinder;
class ConfigStore;
class EditorSession;

// The editing shortcuts of one editor (the user's table from the settings,
// defaults otherwise), dispatched by the keyboard service while the focus is
// inside `scope`. Delete, copy, cut and paste act only while the canvas has
// the focus, so they never take a panel's keys.
class EditorShortcuts : public QObject
{
    Q_OBJECT
public:
    EditorShortcuts(EditorSession &session, ConfigStore &config, QWidget &scope, QWidget &canvas,
                    CanvasInteractionBinder &pointer);
    ~EditorShortcuts() override;

    // Tried first on Escape (a tool that is on switches off); true when it took the key.
    void setEscapeHandler(std::function<bool()> handler) { m_escape = std::move(handler); }

    static constexpr double SMALL_STEP = 1;
    static constexpr double LARGE_STEP = 10;

private:
    void registerAll();
    bool canvasHasFocus() const;

    EditorSession &m_session;
    ConfigStore &m_config;
    QWidget &m_scope;
    QWidget &m_canvas;
    CanvasInteractionBinder &m_pointer;
    SelectionCommands m_commands;
    std::function<bool()> m_escape;
};

} // namespace velmora
