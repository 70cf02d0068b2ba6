// The gateways of batch, stacking-order, group and guide-line changes; the operations built on them
// are in page_layout, page_zorder, page_groups and page_guides.
#include "core/page/base_page.h"

#include "core/page/page_changes.h"

#include <algorithm>

namespace velmora {

std::vector<GraphicPtr> BasePage::getSortedGraphics() const
{
    // Sorts a copy, so m_graphics keeps its own order, and the stable sort lets that order decide
    // between equal z indexes.
    std::vector<GraphicPtr> sorted = m_graphics;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GraphicPtr &a, const GraphicPtr &b) { return a->getZIndex() < b->getZIndex(); });
    return sorted;
}

void BasePage::restack(const QString &description, const std::function<void(std::vector<GraphicPtr> &)> &reorder)
{
    // Has to exist before the loop below writes new z indexes, since captureAfter() is what takes
    // the state that follows.
    auto change = std::make_unique<ZIndexChange>(*this, description);
    std::vector<GraphicPtr> sorted = getSortedGraphics();
    reorder(sorted);
    QStringList moved;
    // The position in the reordered list becomes the z index, which closes gaps and removes ties:
    // 0, 2 and 7 become 0, 1 and 2, and only the last two graphics are reported as moved.
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i]->getZIndex() != double(i)) {
            sorted[i]->setZIndex(double(i));
            moved << sorted[i]->id();
        }
    }
    change->captureAfter();
    if (change->isEmpty())
        return;
    m_history.saveChange(std::move(change));
    announce(PageChange(PageChange::Kind::GraphicsChanged, moved, PageChange::ZOrder));
    markDirty();
}

// Sets the given z indexes without saving a history record. Ids that no longer name a graphic are
// skipped, and the page is marked dirty even when nothing moved.
void BasePage::applyZIndexes(const QList<QPair<QString, double>> &snapshot)
{
    QStringList moved;
    for (const auto &[id, z] : snapshot) {
        const GraphicPtr g = findGraphicById(id);
        if (!g || g->getZIndex() == z)
            continue;
        g->setZIndex(z);
        moved << id;
    }
    if (!moved.isEmpty())
        announce(PageChange(PageChange::Kind::GraphicsChanged, moved, PageChange::ZOrder));
    markDirty();
}

Status BasePage::applyBatchGraphicChange(const std::vector<GraphicPtr> &graphics, const QString &description,
                                         const Mutator &mutator, PageChange announced)
{
    if (graphics.empty())
        return {};
    // before[i] belongs to graphics[i] throughout, both for the rollback and for the comparison
    // after the mutator has run.
    std::vector<QJsonObject> before;
    before.reserve(graphics.size());
    for (const GraphicPtr &g : graphics)
        before.push_back(g->toJSON());

    const Status status = mutator(graphics);
    if (!status) {
        // A half-applied batch would leave graphics changed without history.
        for (size_t i = 0; i < graphics.size(); ++i) {
            // Only graphics the mutator really altered are reloaded from their earlier JSON.
            if (graphics[i]->toJSON() != before[i])
                graphics[i]->fromJSON(before[i], *m_factory);
            attach(graphics[i]);
        }
        return status;
    }

    // Each altered graphic saves its own record and the batch turns them into one undo entry. If
    // none differs, the batch stays empty and endBatch() discards it.
    m_history.withBatch(description, [&] {
        for (size_t i = 0; i < graphics.size(); ++i) {
            const GraphicPtr &g = graphics[i];
            QJsonObject after = g->toJSON();
            if (after == before[i])
                continue;
            announced.graphicIds << g->id();
            // The flags of all altered graphics are combined, since one announcement covers the
            // whole batch.
            announced.flags |= PageChange::flagsBetween(before[i], after);
            const QJsonObject config = g->config();
            m_history.saveChange(std::make_unique<UpdateGraphicChange>(*this, g->id(), before[i], after));
            g->onPropertyChanged({{QStringLiteral("geometry"), config.value(QStringLiteral("geometry"))},
                                  {QStringLiteral("style"), config.value(QStringLiteral("style"))}});
        }
    });
    const bool changed = !announced.graphicIds.isEmpty();
    // A group transform is announced even if no graphic's JSON changed, but the page is marked
    // dirty only for real graphic changes.
    if (changed || announced.kind == PageChange::Kind::GroupTransformed)
        announce(announced);
    if (changed)
        markDirty();
    return {};
}

// Works like applyBatchGraphicChange() but compares TransformSnapshots instead of full JSON. The
// mutator must therefore touch nothing outside the snapshot, as such a change would be neither
// rolled back on failure nor recorded for undo.
Status BasePage::mutateTransforms(const QStringList &ids, const Mutator &mutator, const QString &description)
{
    const std::vector<GraphicPtr> graphics = resolve(ids);
    if (graphics.empty())
        return {};
    std::vector<TransformSnapshot> before;
    before.reserve(graphics.size());
    for (const GraphicPtr &g : graphics)
        before.push_back(TransformSnapshot::of(*g));
    const Status status = mutator(graphics);
    if (!status) {
        for (size_t i = 0; i < graphics.size(); ++i)
            before[i].restoreOnto(*graphics[i]);
        return status;
    }
    PageChange announced(PageChange::Kind::GraphicsTransformed, {});
    m_history.withBatch(description, [&] {
        for (size_t i = 0; i < graphics.size(); ++i) {
            const GraphicPtr &g = graphics[i];
            const TransformSnapshot after = TransformSnapshot::of(*g);
            // Graphics that ended where they started get no record and are not announced.
            if (after == before[i])
                continue;
            announced.graphicIds << g->id();
            announced.flags |= after.differences(before[i]);
            m_history.saveChange(std::make_unique<TransformGraphicChange>(*this, g->id(), before[i], after));
            g->onPropertyChanged({{QStringLiteral("geometry"), g->config().value(QStringLiteral("geometry"))}});
        }
    });
    if (announced.graphicIds.isEmpty())
        return {};
    announce(announced);
    markDirty();
    return {};
}

// Runs `change` on the live groups and records the whole group list before and after it. An empty
// answer from `change` means refusal; it must then have altered nothing, because that path saves
// no record and announces nothing.
bool BasePage::changeGroups(bool isGrouping, const std::function<std::optional<PageChange>(GroupManager &)> &change,
                            const QString &description)
{
    const QJsonArray before = m_groups.toJSON();
    std::optional<PageChange> announced = change(m_groups);
    if (!announced)
        return false;
    const QJsonArray after = m_groups.toJSON();
    // A callback may report success without a net effect; comparing the lists keeps such a call
    // out of the history.
    if (after == before)
        return false;
    m_history.saveChange(std::make_unique<GroupGraphicChange>(*this, before, after, isGrouping, description));
    announced->flags |= PageChange::Group;
    announce(*announced);
    markDirty();
    return true;
}

// Replaces all groups with the given list and saves no history record of its own, unlike
// changeGroups().
void BasePage::restoreGroups(const QJsonArray &groups)
{
    m_groups.fromJSON(groups);
    announce(PageChange(PageChange::Kind::GroupsChanged, {}, PageChange::Group));
    markDirty();
}

// The callback answers whether it altered the lines; on false nobody is told and the page is not
// marked dirty. No history record is saved here.
bool BasePage::changeGuides(const std::function<bool(GuideLineSet &)> &change)
{
    if (!change(m_guideLines))
        return false;
    announce(PageChange(PageChange::Kind::Guides));
    markDirty();
    return true;
}

} // namespace velmora
