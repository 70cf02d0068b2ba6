#pragma once

#include "core/page/page_change.h"
#include "editor/tools/interaction/control_point_controller.h"
#include "editor/tools/interaction/hit_tester.h"
#include "editor/tools/interaction/interaction_overlay.h"
#include "editor/tools/interaction/move_controller.h"
#include "editor/tools/interaction/resize_controller.h"
#include "editor/tools/interaction/rotate_controller.h"
#include "editor/tools/selection/selection_manager.h"

#include <QPointF>
#include <QString>

#include <optional>

namespace velmora {

class BasePage;
class PageEditState;
class SmartAlignManager;

// A pointer event in canvas (screen) pixels.
struct PointerEvent
{
    QPointF position;
    bool shift = false;
    bool ctrl = false;
    bool leftButton = true;
};

enum class InteractionState {
    Idle,
    Pressed,
    Moving,
    Resizing,
    Rotating,
    BoxSelecting,
    DraggingGuide,
    DraggingControlPoint
};

// What the pointer is over while nothing is dragged: a cursor name
// ("nwse-resize", "move", "pointer", "rotate", ...) and the hovered graphic.
struct HoverInfo
{
    QString cursor;
    QString hoveredId;
};

// The canvas's pointer gestures as one explicit state machine. A press opens
// a gesture, moves drive one controller, the release records the gesture as
// one history entry and abort() (Escape, focus loss) puts everything back.
class CanvasInteraction
{
public:
    // A press and release closer than this (screen pixels) is a click.
    static constexpr double CLICK_DISTANCE = 3;
    static constexpr double DEFAULT_GRID_SIZE = 20;

    CanvasInteraction(PageEditState &edit, SmartAlignManager &align);

    // screen = origin + page * zoom
    void setView(double zoom, QPointF origin);
    QPointF toPage(QPointF screen) const;
    double zoom() const { return m_zoom; }
    void setSnapToGrid(bool on) { m_snapToGrid = on; }
    bool snapToGrid() const { return m_snapToGrid; }
    // Hidden guide lines are neither drawn nor picked up by the pointer.
    void setGuidesShown(bool shown) { m_guidesShown = shown; }
    // The canvas's configured grid; sizes that aren't positive keep the current one.
    void setGridSize(double size)
    {
        if (size > 0)
            m_gridSize = size;
    }

    void press(const PointerEvent &event);
    void move(const PointerEvent &event);
    void release(const PointerEvent &event);
    void doubleClick(const PointerEvent &event);
    // A guide line dragged out of a ruler ("horizontal" or "vertical"): made
    // at the pointer, it follows the moves until the release; Escape takes it away.
    bool beginGuideFromRuler(const QString &direction, const PointerEvent &event);
    void abort();

    InteractionState state() const { return m_state; }
    const HoverInfo &hover() const { return m_hover; }
    InteractionOverlay overlay() const;
    HitTester &hitTester() { return m_hits; }
    SelectionManager &selectionManager() { return m_selection; }

private:
    std::vector<GraphicPtr> selectedInPageOrder() const;
    void startMove();
    QStringList idsForClick(const BaseGraphic &hit);
    void selectIds(const QStringList &ids, const QString &hitId, SelectionMode mode);
    void finishGesture(GestureRecorder &recorder, const QString &description);
    // Puts an aborted gesture's graphics back, announced like its steps.
    void restoreLive(GestureRecorder &recorder, PageChange::Flags flags);
    // The top-most selected graphic with a control point under a page point.
    std::pair<GraphicPtr, int> controlPointAt(QPointF page) const;
    double handleTolerance() const;
    void finishBoxSelection(const PointerEvent &event);
    void click(const PointerEvent &event);
    void updateHover(QPointF page);
    // The guide line under a screen point, within a few pixels at any zoom.
    std::optional<GuideLine> guideAt(QPointF page) const;
    QRectF rubberBandInPage() const;

    PageEditState &m_edit;
    BasePage &m_page;
    SmartAlignManager &m_align;
    SelectionManager m_selection;
    HitTester m_hits;
    MoveController m_move;
    ResizeController m_resize;
    RotateController m_rotate;
    ControlPointController m_points;

    double m_zoom = 1;
    QPointF m_origin;
    bool m_snapToGrid = true;
    bool m_guidesShown = true;
    double m_gridSize = DEFAULT_GRID_SIZE;
    InteractionState m_state = InteractionState::Idle;
    QPointF m_pressScreen;
    QPointF m_currentScreen;
    SelectionMode m_boxMode = SelectionMode::BOX;
    bool m_skipClick = false;
    QString m_guideId;
    double m_guideStart = 0;
    bool m_guideIsNew = false;
    HoverInfo m_hover;
};

} // namespace velmora
