/*
 * Runs a drag of one control point from press to release or abort, and inserts points in a single
 * call. A successful begin() sets m_graphic, which marks the gesture as active; step() then edits
 * the graphic directly, outside the history. commit() and restore() both end the gesture by
 * resetting m_graphic, so later steps do nothing until the next begin().
 */
#include "editor/tools/interaction/control_point_controller.h"

#include "core/page/base_page.h"

namespace velmora {

namespace {
const QString kPointsPath = QStringLiteral("config.customProps.points");

// The graphic must already carry the edit, because the new state is read from it; equal records
// add no entry.
bool recordEdit(BasePage &page, const BaseGraphic &graphic, const QJsonObject &before, const QString &description)
{
    const QJsonObject after = graphic.toJSON();
    if (after == before)
        return false;
    auto batch = std::make_unique<CompositeChange>(description);
    batch->addChange(std::make_unique<UpdateGraphicChange>(page, graphic.id(), before, after));
    page.applyChange(std::move(batch), PageChange(PageChange::Kind::GraphicsChanged, {graphic.id()},
                                                  PageChange::flagsBetween(before, after)));
    return true;
}
} // namespace

bool ControlPointController::begin(const GraphicPtr &graphic, int index)
{
    // Resetting first means a refused begin() also drops a gesture still under way.
    m_graphic.reset();
    m_path = graphic && !graphic->getLocked() ? ControlPointPath::of(*graphic) : std::nullopt;
    if (!m_path || index < 0 || index >= m_path->size())
        return false;
    m_graphic = graphic;
    m_index = index;
    m_startPoint = m_path->pagePoint(index);
    m_startBox = TransformSnapshot::of(*graphic);
    m_startPoints = graphic->getProperty(kPointsPath);
    m_startRecord = graphic->toJSON();
    return true;
}

void ControlPointController::step(QPointF delta)
{
    // `delta` is added to the start point, not the last one: steps of 5 and then 8 leave the point
    // 8 away.
    if (m_graphic)
        m_path->movePoint(*m_graphic, m_index, m_startPoint + delta);
}

bool ControlPointController::commit(BasePage &page, const QString &description)
{
    if (!m_graphic)
        return false;
    // Must run before recordEdit(), which compares the graphic as it stands then.
    m_path->fitBox(*m_graphic, QRectF(m_startBox.x, m_startBox.y, m_startBox.width, m_startBox.height));
    const bool changed = recordEdit(page, *m_graphic, m_startRecord, description);
    m_graphic.reset();
    return changed;
}

void ControlPointController::restore()
{
    if (!m_graphic)
        return;
    m_graphic->setProperty(kPointsPath, m_startPoints);
    m_startBox.restoreOnto(*m_graphic);
    m_graphic.reset();
}

const QString &ControlPointController::graphicId() const
{
    // The id is returned by reference, so the empty answer needs storage that outlives the call.
    static const QString none;
    return m_graphic ? m_graphic->id() : none;
}

bool ControlPointController::insertAt(BasePage &page, const GraphicPtr &graphic, QPointF pagePoint, double tolerance)
{
    std::optional<ControlPointPath> path = graphic && !graphic->getLocked() ? ControlPointPath::of(*graphic)
                                                                            : std::nullopt;
    if (!path || path->pointAt(pagePoint, tolerance) >= 0)
        return false;
    const int index = path->segmentAt(pagePoint, tolerance);
    if (index < 0)
        return false;
    const QJsonObject before = graphic->toJSON();
    // A list already at MAX_POINTS stays as it is; recordEdit() then finds no difference and
    // answers false.
    path->insertPoint(*graphic, index, pagePoint);
    return recordEdit(page, *graphic, before, QStringLiteral("history.updateGraphic"));
}

} // namespace velmora
