/*
 * Turns pointer events into edits of the page and its selection. press() decides from what lies
 * under the pointer which gesture opens and hands the starting state to a controller; move()
 * drives that controller through live page changes, and release() finishes according to the state.
 * m_state says which controller or guide field is in use, so begin() has to run before the state
 * is set. abort() undoes the live changes of an open gesture. overlay() builds the marks to draw
 * from the same state at any moment.
 */
#include "editor/tools/interaction/canvas_interaction.h"

#include "core/page/base_page.h"
#include "stores/page_edit_state.h"
#include "editor/tools/snapping/smart_align_manager.h"
#include "core/page/page_guides.h"

#include <QJsonObject>
#include <QLineF>

namespace velmora {

namespace {
const QString kMoveBatch = QStringLiteral("移动图元");
const QString kResizeBatch = QStringLiteral("缩放图元");
const QString kRotateBatch = QStringLiteral("旋转图元");
const QString kControlPointBatch = QStringLiteral("控制点拖动");

QString cursorFor(ResizeHandle handle)
{
    switch (handle) {
    case ResizeHandle::TOP_LEFT:
    case ResizeHandle::BOTTOM_RIGHT:
        return QStringLiteral("nwse-resize");
    case ResizeHandle::TOP_RIGHT:
    case ResizeHandle::BOTTOM_LEFT:
        return QStringLiteral("nesw-resize");
    case ResizeHandle::LEFT:
    case ResizeHandle::RIGHT:
        return QStringLiteral("ew-resize");
    case ResizeHandle::TOP:
    case ResizeHandle::BOTTOM:
        return QStringLiteral("ns-resize");
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new handle is not covered.
    return {};
}
} // namespace

// The edit state, its page and the align manager are held by reference, so they must outlive this
// object. The page is taken once here.
CanvasInteraction::CanvasInteraction(PageEditState &edit, SmartAlignManager &align) :
    m_edit(edit),
    m_page(edit.page()),
    m_align(align),
    m_selection(edit),
    m_hits(edit.page())
{
}

void CanvasInteraction::setView(double zoom, QPointF origin)
{
    // toPage(), move() and the tolerances divide by the zoom, so it must stay positive.
    m_zoom = zoom > 0 ? zoom : 1;
    m_origin = origin;
}

// The inverse of the mapping given at setView(): with origin (50, 20) and zoom 2, screen (150,
// 120) is page (50, 50).
QPointF CanvasInteraction::toPage(QPointF screen) const
{
    return (screen - m_origin) / m_zoom;
}

// Walks the page's list rather than the selection's, so the result doesn't depend on the order in
// which the graphics were selected.
std::vector<GraphicPtr> CanvasInteraction::selectedInPageOrder() const
{
    std::vector<GraphicPtr> selected;
    const PageSelection &selection = m_edit.selection();
    for (const GraphicPtr &g : m_page.graphics()) {
        if (selection.contains(g->id()))
            selected.push_back(g);
    }
    return selected;
}

// Returns what a plain click on a graphic selects: the graphic alone if it belongs to the group
// being edited or to no group, otherwise all members of its root group. It is not a pure lookup,
// since a hit outside the edited group ends group editing.
QStringList CanvasInteraction::idsForClick(const BaseGraphic &hit)
{
    const GroupManager &groups = m_page.groupManager();
    if (m_edit.groupEditModeActive()) {
        if (groups.getGroupMembers(m_edit.groupEditModeGroupId()).contains(hit.id()))
            return {hit.id()};
        m_edit.exitGroupEditMode();
    }
    const QString root = groups.getRootGroup(hit.id());
    if (!root.isEmpty())
        return groups.getGroupMembers(root);
    return {hit.id()};
}

// The given mode counts only for a single graphic; several ids go in together in BOX mode. The
// mode is set back to SINGLE at the end because m_selection is also handed out through
// selectionManager().
void CanvasInteraction::selectIds(const QStringList &ids, const QString &hitId, SelectionMode mode)
{
    if (ids.size() > 1) {
        m_selection.setMode(SelectionMode::BOX);
        m_selection.selectMultiple(ids);
    } else {
        m_selection.setMode(mode);
        m_selection.select(hitId);
    }
    m_selection.setMode(SelectionMode::SINGLE);
}

// Targets are tried in a fixed order: control point, rotation handle, resize handle, guide line,
// graphic, empty space. The first match opens its gesture and returns, so moving a block changes
// what wins where targets overlap.
void CanvasInteraction::press(const PointerEvent &event)
{
    if (!event.leftButton)
        return;
    // The last gesture got no release, so its live changes are put back before a new one starts.
    if (m_state != InteractionState::Idle)
        abort();
    m_pressScreen = m_currentScreen = event.position;
    m_skipClick = false;
    const QPointF p = toPage(event.position);
    // Points sit on the frame's edges and corners; they win over the handles there.
    if (const auto [graphic, index] = controlPointAt(p); graphic && m_points.begin(graphic, index)) {
        m_state = InteractionState::DraggingControlPoint;
        return;
    }
    const std::vector<GraphicPtr> selected = m_edit.selectedGraphics();
    if (const auto frame = SelectionFrame::of(selected); frame && frame->visible()) {
        if (frame->onRotationHandle(p, m_zoom)) {
            m_rotate.begin(*frame, selected, p);
            m_state = InteractionState::Rotating;
            return;
        }
        if (const auto handle = frame->handleAt(p, m_zoom)) {
            m_resize.begin(*frame, *handle, selected);
            m_state = InteractionState::Resizing;
            return;
        }
    }
    if (const auto guide = guideAt(p)) {
        m_guideId = guide->id;
        // Kept so that abort() can put the guide back where it was.
        m_guideStart = guide->position;
        m_guideIsNew = false;
        m_state = InteractionState::DraggingGuide;
        return;
    }
    const PageSelection &selection = m_edit.selection();
    // Selected graphics are tried first, so one lying under another can still be dragged. If the
    // pointer doesn't move, click() tests again without this filter and selects the upper one.
    GraphicPtr hit = m_hits.topmostAt(p, [&](const BaseGraphic &g) { return selection.contains(g.id()); });
    if (!hit)
        hit = m_hits.topmostAt(p);
    // The state stays Idle, so neither a drag nor a box selection starts on a locked graphic.
    if (hit && m_hits.lockedByLayout(*hit))
        return;
    if (!hit) {
        // The modifiers held at the press decide how the box selects; those at the release are not
        // read.
        m_boxMode = selectionModeFromModifiers(event.shift, event.ctrl, SelectionMode::BOX);
        m_state = InteractionState::BoxSelecting;
        return;
    }
    // Pressing a graphic that is already selected leaves the selection alone, so a drag moves all
    // of it. Narrowing it down to the graphic waits for click().
    if (!selection.contains(hit->id())) {
        const bool modified = event.shift || event.ctrl;
        // A plain press picks what a click would (the whole group), so a drag
        // started on a group member moves its group.
        const QStringList ids = modified ? QStringList{hit->id()} : idsForClick(*hit);
        selectIds(ids, hit->id(), selectionModeFromModifiers(event.shift, event.ctrl));
        // The modified press has already changed the selection. Letting click() apply the same
        // mode again on release could undo it.
        m_skipClick = modified;
    }
    m_state = InteractionState::Pressed;
}

void CanvasInteraction::startMove()
{
    std::vector<AlignReference> others;
    const PageSelection &selection = m_edit.selection();
    // The references are gathered once per drag. Selected graphics are left out because they move
    // themselves, hidden ones because aligning to them would look arbitrary.
    for (const GraphicPtr &g : m_hits.sorted()) {
        if (!selection.contains(g->id()) && g->getVisible())
            others.push_back({g->id(), QRectF(g->getPosition(), g->getSize())});
    }
    m_move.begin(selectedInPageOrder(), std::move(others),
                 {m_snapToGrid, m_gridSize, &m_align, m_page.getAllGuideLines()});
    m_state = InteractionState::Moving;
}

void CanvasInteraction::move(const PointerEvent &event)
{
    m_currentScreen = event.position;
    // The whole way since the press in page units, not the way since the last event: 30 pixels at
    // zoom 2 give 15. A skipped event therefore loses nothing.
    const QPointF delta = (event.position - m_pressScreen) / m_zoom;
    switch (m_state) {
    case InteractionState::Idle:
        updateHover(toPage(event.position));
        break;
    case InteractionState::Pressed:
        // Measured in screen pixels, so it feels the same at any zoom; exactly 3 is still a click.
        // Once the drag has started, coming back to the press point doesn't turn it into a click
        // again.
        if (QLineF(event.position, m_pressScreen).length() <= CLICK_DISTANCE)
            break;
        startMove();
        // startMove() must come first, since it fills the recorder whose ids are read here. The
        // first step already covers the full distance from the press.
        m_page.changeLive(m_move.recorder().ids(), PageChange::Position, [&] { m_move.step(delta); });
        break;
    case InteractionState::Moving:
        m_page.changeLive(m_move.recorder().ids(), PageChange::Position, [&] { m_move.step(delta); });
        break;
    case InteractionState::Resizing:
        // A resize also stretches control points.
        m_page.changeLive(m_resize.recorder().ids(), PageChange::Geometry | PageChange::Content,
                          [&] { m_resize.step(delta); });
        break;
    case InteractionState::Rotating:
        m_page.changeLive(m_rotate.recorder().ids(), PageChange::Position | PageChange::Rotation,
                          [&] { m_rotate.step(toPage(event.position), event.shift); });
        break;
    case InteractionState::DraggingControlPoint:
        m_page.changeLive({m_points.graphicId()}, PageChange::Geometry | PageChange::Content,
                          [&] { m_points.step(delta); });
        break;
    // Nothing to do: rubberBandInPage() reads m_currentScreen, which was updated above.
    case InteractionState::BoxSelecting:
        break;
    case InteractionState::DraggingGuide: {
        // The guide is looked up on each move, so one that has vanished from the page meanwhile is
        // skipped.
        const auto guide = m_page.getGuideLine(m_guideId);
        const QPointF p = toPage(event.position);
        if (guide)
            page_guides::updateGuideLinePosition(m_page, m_guideId, guide->isVertical() ? p.x() : p.y());
        break;
    }
    }
}

// A vertical guide takes its position from x, any other direction from y. If the page returns no
// id, nothing has begun and the state stays Idle. m_guideIsNew makes abort() remove the guide, so
// no start position is kept.
bool CanvasInteraction::beginGuideFromRuler(const QString &direction, const PointerEvent &event)
{
    if (m_state != InteractionState::Idle)
        abort();
    const QPointF p = toPage(event.position);
    const QString id = page_guides::addGuideLine(m_page, direction == QLatin1String("vertical") ? p.x() : p.y(),
                                                 direction);
    if (id.isEmpty())
        return false;
    m_pressScreen = m_currentScreen = event.position;
    m_guideId = id;
    m_guideIsNew = true;
    m_state = InteractionState::DraggingGuide;
    return true;
}

double CanvasInteraction::handleTolerance() const
{
    // Converted to page units, so the reach on screen is half a handle at any zoom.
    return SelectionFrame::HANDLE_SCREEN_SIZE / 2 / m_zoom;
}

// Goes through the sorted graphics from the end, so the upper one wins. Callers must test the
// graphic and not the index: 0 is a valid index and also what the empty result holds.
std::pair<GraphicPtr, int> CanvasInteraction::controlPointAt(QPointF page) const
{
    const PageSelection &selection = m_edit.selection();
    if (selection.ids().isEmpty())
        return {};
    const std::vector<GraphicPtr> &sorted = m_hits.sorted();
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (!selection.contains((*it)->id()))
            continue;
        if (const auto path = ControlPointPath::of(**it)) {
            if (const int index = path->pointAt(page, handleTolerance()); index >= 0)
                return {*it, index};
        }
    }
    return {};
}

std::optional<GuideLine> CanvasInteraction::guideAt(QPointF page) const
{
    if (!m_guidesShown)
        return std::nullopt;
    // Three screen pixels in page units: 6 at zoom 0.5, 1.5 at zoom 2.
    return m_page.guideLines().lineAt(page.x(), page.y(), CLICK_DISTANCE / m_zoom);
}

void CanvasInteraction::release(const PointerEvent &event)
{
    m_currentScreen = event.position;
    const InteractionState state = m_state;
    // Reset before the gesture is finished, so code reacting to the commit that asks for state()
    // or overlay() finds no open gesture.
    m_state = InteractionState::Idle;
    switch (state) {
    case InteractionState::Idle:
        break;
    case InteractionState::Pressed:
        click(event);
        break;
    case InteractionState::Moving:
        finishGesture(m_move.recorder(), kMoveBatch);
        break;
    case InteractionState::Resizing:
        finishGesture(m_resize.recorder(), kResizeBatch);
        break;
    case InteractionState::Rotating:
        finishGesture(m_rotate.recorder(), kRotateBatch);
        break;
    case InteractionState::BoxSelecting:
        finishBoxSelection(event);
        break;
    case InteractionState::DraggingGuide:
        // Each move has already written the position to the page, so only the id is dropped.
        m_guideId.clear();
        break;
    case InteractionState::DraggingControlPoint:
        m_points.commit(m_page, kControlPointBatch);
        m_hits.invalidate();
        break;
    }
}

void CanvasInteraction::finishGesture(GestureRecorder &recorder, const QString &description)
{
    recorder.commit(m_page, description);
    // The graphics have changed, so the hit tester must not answer the next press or hover from
    // what it knew before the gesture.
    m_hits.invalidate();
}

void CanvasInteraction::restoreLive(GestureRecorder &recorder, PageChange::Flags flags)
{
    // The flags have to be the ones move() used for the steps, so that whatever was announced as
    // changed is announced again. The recorder is cleared last because restore() still needs its
    // data.
    m_page.changeLive(recorder.ids(), flags, [&] { recorder.restore(); });
    recorder.clear();
}

QRectF CanvasInteraction::rubberBandInPage() const
{
    // Dragging up or left gives a negative size, which normalized() turns round: from (200, 150)
    // to (100, 50) becomes a box at (100, 50) of 100 by 100.
    return QRectF(toPage(m_pressScreen), toPage(m_currentScreen)).normalized();
}

void CanvasInteraction::finishBoxSelection(const PointerEvent &event)
{
    const bool wasClick = QLineF(event.position, m_pressScreen).length() <= CLICK_DISTANCE;
    QStringList ids;
    // A box no larger than a click selects nothing, even if it touches a graphic.
    if (!wasClick) {
        for (const GraphicPtr &g : m_hits.inBox(rubberBandInPage()))
            ids << g->id();
    }
    // A click on empty space leaves group editing before the selection is cleared,
    // so leaving does not re-select the group.
    if (wasClick && m_edit.groupEditModeActive())
        m_edit.exitGroupEditMode();
    // Nothing caught clears the selection whatever m_boxMode is, the same as a click on empty
    // space.
    if (ids.isEmpty()) {
        m_edit.clearSelection();
    } else {
        m_selection.setMode(m_boxMode);
        m_selection.selectMultiple(ids);
        m_selection.setMode(SelectionMode::SINGLE);
    }
    m_skipClick = false;
}

void CanvasInteraction::click(const PointerEvent &event)
{
    if (m_skipClick) {
        m_skipClick = false;
        return;
    }
    // Tests all graphics, not the selected ones first as press() does, so a click selects what is
    // on top.
    const GraphicPtr hit = m_hits.topmostAt(toPage(event.position));
    if (!hit || m_hits.lockedByLayout(*hit))
        return;
    selectIds(idsForClick(*hit), hit->id(), selectionModeFromModifiers(event.shift, event.ctrl));
}

// Tries a guide line first and removes it. A graphic in a group opens its root group for editing
// with just that graphic selected, while an ungrouped one gets a control point if it was already
// selected.
void CanvasInteraction::doubleClick(const PointerEvent &event)
{
    if (!event.leftButton)
        return;
    if (m_state != InteractionState::Idle)
        abort();
    m_skipClick = false;
    if (const auto guide = guideAt(toPage(event.position))) {
        page_guides::removeGuideLine(m_page, guide->id);
        return;
    }
    const GraphicPtr hit = m_hits.topmostAt(toPage(event.position));
    if (!hit || m_hits.lockedByLayout(*hit))
        return;
    const QString root = m_page.groupManager().getRootGroup(hit->id());
    if (root.isEmpty()) {
        // insertAt() changes the page, so the selection test has to stay in front of it. The hit
        // tester is only reset when a point was really inserted.
        if (m_edit.selection().contains(hit->id())
            && ControlPointController::insertAt(m_page, hit, toPage(event.position), handleTolerance()))
            m_hits.invalidate();
        return;
    }
    m_edit.enterGroupEditMode(root);
    // Selecting after entering the mode makes the single member the final selection.
    m_edit.selectMultipleGraphics({hit->id()});
}

// Steps are undone per state. Pressed and BoxSelecting have not changed the page and only need the
// reset below; a selection made by the press stays as it is.
void CanvasInteraction::abort()
{
    switch (m_state) {
    case InteractionState::Moving:
        restoreLive(m_move.recorder(), PageChange::Position);
        break;
    case InteractionState::Resizing:
        restoreLive(m_resize.recorder(), PageChange::Geometry | PageChange::Content);
        break;
    case InteractionState::Rotating:
        restoreLive(m_rotate.recorder(), PageChange::Position | PageChange::Rotation);
        break;
    case InteractionState::DraggingGuide:
        // A guide pulled from the ruler did not exist before the gesture, so it is removed rather
        // than moved back.
        if (m_guideIsNew)
            page_guides::removeGuideLine(m_page, m_guideId);
        else
            page_guides::updateGuideLinePosition(m_page, m_guideId, m_guideStart);
        m_guideId.clear();
        break;
    case InteractionState::DraggingControlPoint:
        m_page.changeLive({m_points.graphicId()}, PageChange::Geometry | PageChange::Content,
                          [&] { m_points.restore(); });
        break;
    default:
        break;
    }
    m_state = InteractionState::Idle;
    m_skipClick = false;
    m_hits.invalidate();
}

void CanvasInteraction::updateHover(QPointF p)
{
    // Cleared first, so each early return below leaves no hovered id from an earlier position.
    m_hover = {};
    if (const auto guide = guideAt(p)) {
        m_hover.cursor = guide->isVertical() ? QStringLiteral("col-resize") : QStringLiteral("row-resize");
        return;
    }
    if (controlPointAt(p).first) {
        m_hover.cursor = QStringLiteral("crosshair");
        return;
    }
    const std::vector<GraphicPtr> selected = m_edit.selectedGraphics();
    if (const auto frame = SelectionFrame::of(selected); frame && frame->visible()) {
        if (frame->onRotationHandle(p, m_zoom)) {
            m_hover.cursor = QStringLiteral("rotate");
            return;
        }
        if (const auto handle = frame->handleAt(p, m_zoom)) {
            m_hover.cursor = cursorFor(*handle);
            return;
        }
        for (const GraphicPtr &g : selected) {
            if (g->containsPoint(p.x(), p.y())) {
                m_hover.cursor = QStringLiteral("move");
                return;
            }
        }
    }
    const PageSelection &selection = m_edit.selection();
    // Selected graphics are skipped here, so only an unselected one can become the hovered
    // graphic.
    const GraphicPtr hit = m_hits.topmostAt(p, [&](const BaseGraphic &g) { return !selection.contains(g.id()); });
    if (!hit)
        return;
    if (m_hits.lockedByLayout(*hit)) {
        m_hover.cursor = QStringLiteral("not-allowed");
        return;
    }
    m_hover = {QStringLiteral("pointer"), hit->id()};
}

InteractionOverlay CanvasInteraction::overlay() const
{
    InteractionOverlay overlay;
    // While a box is drawn, the frame and control points of the current selection are left out.
    if (m_state == InteractionState::BoxSelecting) {
        overlay.rubberBand = rubberBandInPage();
    } else {
        const std::vector<GraphicPtr> selected = m_edit.selectedGraphics();
        if (m_state == InteractionState::Rotating) {
            // While turning, the frame and angle come from the controller, which was given the
            // frame at the press, instead of being worked out from the selected graphics.
            overlay.frame = m_rotate.currentFrame();
            overlay.rotationLabel = rotationLabel(m_rotate.rotation());
        } else {
            overlay.frame = SelectionFrame::of(selected);
            // Several graphics have no common angle to show.
            if (overlay.frame && overlay.frame->single)
                overlay.rotationLabel = rotationLabel(overlay.frame->rotation);
        }
        for (const GraphicPtr &g : selected) {
            if (const auto path = ControlPointPath::of(*g)) {
                const std::vector<QPointF> points = path->pagePoints();
                overlay.controlPoints.insert(overlay.controlPoints.end(), points.begin(), points.end());
            }
        }
    }
    // Read only during a move, so targets left in the controller from an earlier drag don't show
    // up.
    if (m_state == InteractionState::Moving) {
        overlay.alignTargets = m_move.alignTargets();
        overlay.snapIndicators = m_move.snapIndicators();
    }
    if (m_guidesShown)
        overlay.guides = m_page.getAllGuideLines();
    for (const LayoutRegion &region : layoutRegionsFrom(m_page.property(QStringLiteral("layoutRegions")).toArray())) {
        if (region.locked)
            overlay.lockedRegions.push_back(region);
    }
    // Only idle moves update m_hover, so during a drag this remains the graphic hovered before it.
    overlay.hoveredId = m_hover.hoveredId;
    overlay.editedGroupId = m_edit.groupEditModeGroupId();
    return overlay;
}

} // namespace velmora
