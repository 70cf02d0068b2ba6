/*
 * Turns a pointer offset into one shared offset for the unlocked selected graphics. begin()
 * captures their start positions; each step() lets offsetFor() correct the offset by alignment or
 * grid, using the first captured graphic, and sets the positions directly. The targets and
 * indicators describe the latest step only. Nothing reaches the history here: the caller finishes
 * through recorder().
 */
#include "editor/tools/interaction/move_controller.h"

#include "editor/tools/snapping/grid_snap_manager.h"

namespace velmora {

namespace {
// The point of the aligned box that met the target: on the aligned edge or
// centre line, halfway along the box.
SnapIndicator indicatorFor(const AlignTarget &target, const QRectF &aligned)
{
    // A target with a reference line counts as a guide even when its type starts with "center".
    const QString type = !target.referenceLineId.isEmpty()                 ? QStringLiteral("guide")
                         : target.type.startsWith(QLatin1String("center")) ? QStringLiteral("center")
                                                                           : QStringLiteral("edge");
    const QPointF at = target.isVertical() ? QPointF(target.value, aligned.center().y())
                                           : QPointF(aligned.center().x(), target.value);
    return {type, at};
}
} // namespace

void MoveController::begin(const std::vector<GraphicPtr> &selected, std::vector<AlignReference> others, Options options)
{
    m_recorder.captureUnlocked(selected);
    m_others = std::move(others);
    // Options::align stays a raw pointer, so the manager must live as long as the gesture.
    m_options = std::move(options);
    m_targets.clear();
    m_indicators.clear();
}

QPointF MoveController::offsetFor(QPointF delta)
{
    m_targets.clear();
    m_indicators.clear();
    // front() needs at least one entry, which step() checks before calling.
    const auto &[reference, start] = m_recorder.entries().front();
    const QRectF tentative(start.x + delta.x(), start.y + delta.y(), start.width, start.height);
    if (m_options.align) {
        m_targets = m_options.align->detectAlignTargets(reference->id(), tentative, m_others, m_options.guides);
        if (!m_targets.empty()) {
            const QRectF aligned = SmartAlignManager::applyAlignment(tentative, m_targets.front());
            m_indicators.push_back(indicatorFor(m_targets.front(), aligned));
            // Only the correction is added: a tentative left edge of 97 aligned to 100 adds 3 to
            // delta.x. Returning here keeps the grid from pulling the box off its target.
            return delta + (aligned.topLeft() - tentative.topLeft());
        }
    }
    if (m_options.snapToGrid) {
        const QPointF anchor(GridSnapManager::roundToGrid(tentative.left(), m_options.gridSize),
                             GridSnapManager::roundToGrid(tentative.top(), m_options.gridSize));
        m_indicators.push_back({QStringLiteral("grid"), anchor});
        // With a start x of 33 and a delta of 10, the tentative 43 rounds to 40 on a grid of 20,
        // so the offset becomes 7.
        return anchor - QPointF(start.x, start.y);
    }
    return delta;
}

void MoveController::step(QPointF delta)
{
    if (m_recorder.empty())
        return;
    const QPointF offset = offsetFor(delta);
    for (const auto &[graphic, start] : m_recorder.entries())
        graphic->setPosition(start.x + offset.x(), start.y + offset.y());
}

} // namespace velmora
