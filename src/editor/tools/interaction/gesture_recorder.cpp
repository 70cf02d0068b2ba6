/*
 * Remembers how graphics looked at the start of a gesture, so that it can be undone or recorded as
 * a whole. Controllers capture first, then change the graphics directly while reading the start
 * values from entries(). A graphic has an entry in m_startRecords only if ControlPointPath::of()
 * accepts its points, and that entry decides how it is stretched, restored and committed. The end
 * is either restore(), which keeps the captured state, or commit(), which clears it.
 */
#include "editor/tools/interaction/gesture_recorder.h"

#include "core/page/base_page.h"
#include "editor/tools/interaction/control_point_path.h"

namespace velmora {

void GestureRecorder::capture(const std::vector<GraphicPtr> &graphics)
{
    clear();
    m_entries.reserve(graphics.size());
    for (const GraphicPtr &g : graphics) {
        // Pointers are used unchecked, so the list must hold no null.
        m_entries.emplace_back(g, TransformSnapshot::of(*g));
        if (ControlPointPath::of(*g))
            m_startRecords.insert(g.get(), g->toJSON());
    }
}

void GestureRecorder::clear()
{
    m_entries.clear();
    m_startRecords.clear();
}

void GestureRecorder::stretchPoints(BaseGraphic &graphic, const TransformSnapshot &start) const
{
    const auto it = m_startRecords.constFind(&graphic);
    if (it == m_startRecords.constEnd())
        return;
    // The new size must already be set on the graphic. A start width of 100 and a current width of
    // 150 give sx 1.5, which takes a start x of 40 to 60.
    const QSizeF size = graphic.getSize();
    // A zero start size has no ratio, so that axis keeps its start coordinates.
    const double sx = start.width > 0 ? size.width() / start.width : 1;
    const double sy = start.height > 0 ? size.height() / start.height : 1;
    ControlPointPath::writeScaled(graphic, ControlPointPath::pointsOf(*it), sx, sy);
}

void GestureRecorder::captureUnlocked(const std::vector<GraphicPtr> &graphics)
{
    std::vector<GraphicPtr> unlocked;
    for (const GraphicPtr &g : graphics) {
        if (!g->getLocked())
            unlocked.push_back(g);
    }
    capture(unlocked);
}

void GestureRecorder::restore() const
{
    for (const auto &[graphic, start] : m_entries) {
        start.restoreOnto(*graphic);
        // Factors of 1 write the start points back unchanged, undoing what stretchPoints() did.
        if (const auto it = m_startRecords.constFind(graphic.get()); it != m_startRecords.constEnd())
            ControlPointPath::writeScaled(*graphic, ControlPointPath::pointsOf(*it), 1, 1);
    }
}

QStringList GestureRecorder::ids() const
{
    QStringList ids;
    ids.reserve(qsizetype(m_entries.size()));
    for (const auto &[graphic, start] : m_entries)
        ids << graphic->id();
    return ids;
}

QStringList GestureRecorder::commit(BasePage &page, const QString &description)
{
    auto batch = std::make_unique<CompositeChange>(description);
    PageChange announced(PageChange::Kind::GraphicsChanged);
    for (const auto &[graphic, start] : m_entries) {
        const auto record = m_startRecords.constFind(graphic.get());
        if (record != m_startRecords.constEnd()) {
            // The points changed with the box: the record holds both.
            const QJsonObject now = graphic->toJSON();
            if (now == *record)
                continue;
            // Flags from the changed graphics are merged, so one announcement covers the whole
            // batch.
            announced.flags |= PageChange::flagsBetween(*record, now);
            batch->addChange(std::make_unique<UpdateGraphicChange>(page, graphic->id(), *record, now));
        } else {
            // Without control points the transform is compared alone, and other changes to the
            // graphic go unnoticed here.
            const TransformSnapshot now = TransformSnapshot::of(*graphic);
            if (now == start)
                continue;
            announced.flags |= now.differences(start);
            batch->addChange(std::make_unique<TransformGraphicChange>(page, graphic->id(), start, now));
        }
        announced.graphicIds << graphic->id();
    }
    if (!batch->isEmpty())
        page.applyChange(std::move(batch), announced);
    // Clearing also when nothing changed ends the gesture, so a second commit() answers an empty
    // list.
    clear();
    return announced.graphicIds;
}

} // namespace velmora
