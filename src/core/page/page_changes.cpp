/*
 * Implements the history entries for page edits. An entry keeps the state before and after an
 * operation, or the graphic itself, and hands it back to the page in undo() and redo(). Entries
 * hold a reference to the page and must not be used after it is gone. ZIndexChange is filled in
 * two steps, so its captureAfter() has to run once the operation is done.
 */
#include "core/page/page_changes.h"

#include "core/page/base_page.h"

#include <QTransform>

namespace velmora {

TransformSnapshot TransformSnapshot::of(const BaseGraphic &graphic)
{
    const QPointF position = graphic.getPosition();
    const QSizeF size = graphic.getSize();
    return {position.x(), position.y(), size.width(), size.height(), graphic.getRotation()};
}

void TransformSnapshot::restoreOnto(BaseGraphic &graphic) const
{
    // Starting from the current geometry object keeps any keys in it besides these five.
    QJsonObject geometry = graphic.config().value(QStringLiteral("geometry")).toObject();
    geometry.insert(QStringLiteral("x"), x);
    geometry.insert(QStringLiteral("y"), y);
    geometry.insert(QStringLiteral("width"), width);
    geometry.insert(QStringLiteral("height"), height);
    geometry.insert(QStringLiteral("rotation"), rotation);
    graphic.setGeometryRecord(geometry);
}

TransformSnapshot TransformSnapshot::turnedAbout(QPointF centre, double degrees) const
{
    const QPointF own(x + width / 2, y + height / 2);
    // For a point the calls apply in reverse: the centre moves to the origin, the turn happens,
    // then it moves back. A 20 by 10 box at (0, 0) turned 90 degrees about (0, 0) has its centre
    // go from (10, 5) to (-5, 10), so its corner lands at (-15, 5). The angle is added without
    // wrapping at 360.
    const QPointF turned =
        QTransform().translate(centre.x(), centre.y()).rotate(degrees).translate(-centre.x(), -centre.y()).map(own);
    return {turned.x() - width / 2, turned.y() - height / 2, width, height, rotation + degrees};
}

// Values are compared exactly, without a tolerance, so a shift of a fraction of a pixel sets its
// flag.
PageChange::Flags TransformSnapshot::differences(const TransformSnapshot &other) const
{
    PageChange::Flags flags;
    if (x != other.x || y != other.y)
        flags |= PageChange::Position;
    if (width != other.width || height != other.height)
        flags |= PageChange::Size;
    if (rotation != other.rotation)
        flags |= PageChange::Rotation;
    return flags;
}

AddGraphicChange::AddGraphicChange(BasePage &page, GraphicPtr graphic, int listIndex, QString description) :
    m_page(page),
    m_graphic(std::move(graphic)),
    m_listIndex(listIndex),
    m_description(std::move(description))
{
}

void AddGraphicChange::undo()
{
    m_page.removeGraphic(m_graphic->id(), false);
}
void AddGraphicChange::redo()
{
    // The kept object comes back with its id, by which later update and transform entries find it.
    m_page.insertGraphicAt(m_graphic, m_listIndex);
}

RemoveGraphicChange::RemoveGraphicChange(BasePage &page, GraphicPtr graphic, int listIndex) :
    m_page(page),
    m_graphic(std::move(graphic)),
    m_listIndex(listIndex)
{
}

void RemoveGraphicChange::undo()
{
    m_page.insertGraphicAt(m_graphic, m_listIndex);
}
void RemoveGraphicChange::redo()
{
    m_page.removeGraphic(m_graphic->id(), false);
}

UpdateGraphicChange::UpdateGraphicChange(BasePage &page, QString graphicId, QJsonObject before, QJsonObject after,
                                         int mergeId) :
    m_page(page),
    m_graphicId(std::move(graphicId)),
    m_before(std::move(before)),
    m_after(std::move(after)),
    m_mergeId(mergeId)
{
}

void UpdateGraphicChange::undo()
{
    m_page.restoreGraphicRecord(m_graphicId, m_before);
}
void UpdateGraphicChange::redo()
{
    m_page.restoreGraphicRecord(m_graphicId, m_after);
}

// Takes over the newer end state and keeps the old start, so edits A to B and B to C become A to C
// and one undo returns to A. Merge ids are not looked at here, just the entry's class and the
// graphic.
bool UpdateGraphicChange::mergeWith(const HistoryChange &next)
{
    const auto *other = dynamic_cast<const UpdateGraphicChange *>(&next);
    if (!other || other->m_graphicId != m_graphicId)
        return false;
    m_after = other->m_after;
    return true;
}

TransformGraphicChange::TransformGraphicChange(BasePage &page, QString graphicId, TransformSnapshot before,
                                               TransformSnapshot after, int mergeId) :
    m_page(page),
    m_graphicId(std::move(graphicId)),
    m_before(before),
    m_after(after),
    m_mergeId(mergeId)
{
}

void TransformGraphicChange::undo()
{
    // The state to reach comes first and the one being left second, so redo() swaps the two.
    m_page.applyTransform(m_graphicId, m_before, m_after);
}
void TransformGraphicChange::redo()
{
    m_page.applyTransform(m_graphicId, m_after, m_before);
}

bool TransformGraphicChange::mergeWith(const HistoryChange &next)
{
    const auto *other = dynamic_cast<const TransformGraphicChange *>(&next);
    if (!other || other->m_graphicId != m_graphicId)
        return false;
    m_after = other->m_after;
    return true;
}

UpdatePageChange::UpdatePageChange(BasePage &page, QJsonObject before, QJsonObject after) :
    m_page(page),
    m_before(std::move(before)),
    m_after(std::move(after))
{
}

void UpdatePageChange::undo()
{
    m_page.applyPageProperties(m_before);
}
void UpdatePageChange::redo()
{
    m_page.applyPageProperties(m_after);
}

GroupGraphicChange::GroupGraphicChange(BasePage &page, QJsonArray before, QJsonArray after, bool isGrouping,
                                       QString description) :
    m_page(page),
    m_before(std::move(before)),
    m_after(std::move(after)),
    m_isGrouping(isGrouping),
    m_description(std::move(description))
{
}

void GroupGraphicChange::undo()
{
    m_page.restoreGroups(m_before);
}
void GroupGraphicChange::redo()
{
    m_page.restoreGroups(m_after);
}

// A text given at construction wins; an empty one falls back to the grouping flag.
QString GroupGraphicChange::description() const
{
    if (!m_description.isEmpty())
        return m_description;
    return m_isGrouping ? QStringLiteral("history.groupGraphic") : QStringLiteral("history.ungroupGraphic");
}

// The old order is captured right here, so build the entry before the operation adds a graphic or
// touches a z-index.
ZIndexChange::ZIndexChange(BasePage &page, QString description) :
    m_page(page),
    m_description(std::move(description)),
    m_before(capture(page))
{
}

ZIndexChange::Snapshot ZIndexChange::capture(const BasePage &page)
{
    Snapshot snapshot;
    snapshot.reserve(qsizetype(page.graphics().size()));
    for (const GraphicPtr &g : page.graphics())
        snapshot.append({g->id(), g->getZIndex()});
    return snapshot;
}

void ZIndexChange::captureAfter()
{
    // Call this after the operation's last z-index change; a second call replaces the earlier
    // capture.
    m_after = capture(m_page);
}

void ZIndexChange::undo()
{
    m_page.applyZIndexes(m_before);
}

void ZIndexChange::redo()
{
    // Until captureAfter() has run there is no later state to apply, and redo does nothing.
    if (m_after)
        m_page.applyZIndexes(*m_after);
}

bool ZIndexChange::isEmpty() const
{
    if (!m_after)
        return true;
    if (m_after->size() != m_before.size())
        return false;
    // Depths are matched by id, so a different list order alone is no change: (a 0, b 1) equals (b
    // 1, a 0), but not (a 1, b 0). With the sizes already equal and ids unique, finding each old
    // id proves that both hold the same graphics.
    QHash<QString, double> after;
    for (const auto &[id, z] : *m_after)
        after.insert(id, z);
    for (const auto &[id, z] : m_before) {
        if (!after.contains(id) || after.value(id) != z)
            return false;
    }
    return true;
}

} // namespace velmora
