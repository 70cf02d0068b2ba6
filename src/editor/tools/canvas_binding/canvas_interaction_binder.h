#pragma once

#include "editor/tools/interaction/canvas_interaction.h"

#include <QObject>

#include <memory>

namespace velmora {

class BasePage;
class CanvasWidget;
class InteractionOverlayWidget;
class SmartAlignManager;

// Feeds the canvas's mouse, key and focus events to the pointer interaction
// and shows its result: cursor, hover, rubber band and the overlay marks.
class CanvasInteractionBinder : public QObject
{
    Q_OBJECT
public:
    CanvasInteractionBinder(CanvasWidget *canvas, BasePage &page, SmartAlignManager &align);
    ~CanvasInteractionBinder() override;

    CanvasInteraction &interaction() { return m_interaction; }
    // Re-reads the selection and geometry after a change made elsewhere.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncView();
    void show(bool gestureEnded);

    CanvasWidget *m_canvas;
    CanvasInteraction m_interaction;
    InteractionOverlayWidget *m_overlay;  // child of the canvas
    BasePage &m_page;
};

} // namespace velmora
