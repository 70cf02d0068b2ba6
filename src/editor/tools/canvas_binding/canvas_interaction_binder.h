#pragma once

#include "core/base/connection_group.h"
#include "core/graphics/event_bus.h"
#include "core/page/base_page.h"
#include "editor/tools/interaction/canvas_interaction.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace velmora {

class CanvasWidget;
class InteractionOverlayWidget;
class SmartAlignManager;

// Feeds the canvas's mouse, key and focus events to the pointer interaction
// of the page shown and paints its result: cursor, hover and the overlay
// marks (frame, handles, rubber band, alignment lines, guides, snap marks).
class CanvasInteractionBinder : public QObject
{
    Q_OBJECT
public:
    CanvasInteractionBinder(CanvasWidget *canvas, SmartAlignManager &align);
    ~CanvasInteractionBinder() override;

    // The page the pointer edits; null edits nothing. A gesture still open is
    // put back first, and its marks go with it.
    void setPage(PageEditState *edit);
    BasePage *page() const;
    // A read-only page still shows hover, but a press starts nothing.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    void setSnapToGrid(bool on);
    void setGridSize(double size);
    void setGuidesShown(bool shown);
    // A guide line pulled out of a ruler at `canvasPosition`; the canvas's
    // following moves drag it. False on a read-only page or without one.
    bool beginGuideFromRuler(const QString &direction, QPointF canvasPosition);

    // Null while no page is bound.
    CanvasInteraction *interaction() { return m_interaction.get(); }
    const InteractionOverlayWidget &overlayWidget() const { return *m_overlay; }
    // Re-reads the selection and geometry after a change made elsewhere.
    void refresh();
    // Escape: puts back an open gesture, else leaves group editing; false when neither was on.
    bool handleEscape();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void unbind();
    void listenToPage();
    void scheduleRefresh();
    void syncView();
    void handlePointer(QEvent *event);

    CanvasWidget *m_canvas;
    SmartAlignManager &m_align;
    InteractionOverlayWidget *m_overlay; // child of the canvas
    QPointer<PageEditState> m_edit;
    std::unique_ptr<CanvasInteraction> m_interaction;
    std::vector<EventSubscription> m_subscriptions;
    ConnectionGroup m_pageConnections;
    QMetaObject::Connection m_pageDestroyed;
    bool m_readOnly = false;
    bool m_snapToGrid = true;
    bool m_guidesShown = true;
    double m_gridSize = CanvasInteraction::DEFAULT_GRID_SIZE;
    bool m_refreshPending = false;
};

} // namespace velmora
