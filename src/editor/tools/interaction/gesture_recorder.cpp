#include "editor/tools/interaction/gesture_recorder.h"

#include "core/page/base_page.h"

namespace velmora {

void GestureRecorder::capture(const std::vector<GraphicPtr> &graphics)
{
    m_entries.clear();
    m_entries.reserve(graphics.size());
    for (const GraphicPtr &g : graphics)
        m_entries.emplace_back(g, TransformSnapshot::of(*g));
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
    for (const auto &[graphic, start] : m_entries)
        start.restoreOnto(*graphic);
}

QStringList GestureRecorder::commit(BasePage &page, const QString &description)
{
    QStringList changed;
    page.startBatch(description);
    for (const auto &[graphic, start] : m_entries) {
        const TransformSnapshot now = TransformSnapshot::of(*graphic);
        if (now == start)
            continue;
        page.applyChange(std::make_unique<TransformGraphicChange>(page, graphic->id(), start, now));
        changed << graphic->id();
    }
    page.endBatch();
    m_entries.clear();
    return changed;
}

} // namespace velmora
