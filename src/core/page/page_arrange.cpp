// Stacking order, the batch change gateway and the operations built on it.
#include "core/page/base_page.h"

#include "core/page/page_changes.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace velmora {

std::vector<GraphicPtr> BasePage::getSortedGraphics() const
{
    std::vector<GraphicPtr> sorted = m_graphics;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GraphicPtr &a, const GraphicPtr &b) { return a->getZIndex() < b->getZIndex(); });
    return sorted;
}

void BasePage::commitZOrder(const QString &description, const std::function<void(std::vector<GraphicPtr> &)> &reorder)
{
    auto change = std::make_unique<ZIndexChange>(*this, description);
    std::vector<GraphicPtr> sorted = getSortedGraphics();
    reorder(sorted);
    QStringList moved;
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

void BasePage::normalizeZIndex()
{
    commitZOrder(QStringLiteral("history.reorderGraphic"), [](std::vector<GraphicPtr> &) {});
}

namespace {

int positionOf(const std::vector<GraphicPtr> &sorted, const QString &id)
{
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i]->id() == id)
            return int(i);
    }
    return -1;
}

// The group's values say which transform it was: {dx, dy}, {scaleX, scaleY} or {angle}.
PageChange groupTransform(const QString &groupId, const QJsonObject &values)
{
    return PageChange(PageChange::Kind::GroupTransformed, {}, PageChange::Group).withValues(values).inGroup(groupId);
}

void moveTo(std::vector<GraphicPtr> &sorted, const QString &id, int target)
{
    const int from = positionOf(sorted, id);
    if (from < 0)
        return;
    GraphicPtr g = sorted[size_t(from)];
    sorted.erase(sorted.begin() + from);
    target = std::clamp(target, 0, int(sorted.size()));
    sorted.insert(sorted.begin() + target, g);
}

} // namespace

void BasePage::bringToFront(const QString &id)
{
    if (findGraphicById(id))
        commitZOrder(QStringLiteral("history.bringToFront"),
                     [&](std::vector<GraphicPtr> &s) { moveTo(s, id, int(s.size())); });
}

void BasePage::sendToBack(const QString &id)
{
    if (findGraphicById(id))
        commitZOrder(QStringLiteral("history.sendToBack"), [&](std::vector<GraphicPtr> &s) { moveTo(s, id, 0); });
}

void BasePage::bringForward(const QString &id)
{
    if (findGraphicById(id))
        commitZOrder(QStringLiteral("history.bringForward"),
                     [&](std::vector<GraphicPtr> &s) { moveTo(s, id, positionOf(s, id) + 1); });
}

void BasePage::sendBackward(const QString &id)
{
    if (findGraphicById(id))
        commitZOrder(QStringLiteral("history.sendBackward"),
                     [&](std::vector<GraphicPtr> &s) { moveTo(s, id, positionOf(s, id) - 1); });
}

void BasePage::reorderGraphic(const QString &id, int newIndex)
{
    if (findGraphicById(id))
        commitZOrder(QStringLiteral("history.reorderGraphic"),
                     [&](std::vector<GraphicPtr> &s) { moveTo(s, id, newIndex); });
}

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
    std::vector<QJsonObject> before;
    before.reserve(graphics.size());
    for (const GraphicPtr &g : graphics)
        before.push_back(g->toJSON());

    const Status status = mutator(graphics);
    if (!status) {
        // A half-applied batch would leave graphics changed without history.
        for (size_t i = 0; i < graphics.size(); ++i) {
            if (graphics[i]->toJSON() != before[i])
                graphics[i]->fromJSON(before[i], *m_factory);
            attach(graphics[i]);
        }
        return status;
    }

    m_history.withBatch(description, [&] {
        for (size_t i = 0; i < graphics.size(); ++i) {
            const GraphicPtr &g = graphics[i];
            QJsonObject after = g->toJSON();
            if (after == before[i])
                continue;
            announced.graphicIds << g->id();
            announced.flags |= PageChange::flagsBetween(before[i], after);
            const QJsonObject config = g->config();
            m_history.saveChange(std::make_unique<UpdateGraphicChange>(*this, g->id(), before[i], after));
            g->onPropertyChanged({{QStringLiteral("geometry"), config.value(QStringLiteral("geometry"))},
                                  {QStringLiteral("style"), config.value(QStringLiteral("style"))}});
        }
    });
    const bool changed = !announced.graphicIds.isEmpty();
    if (changed || announced.kind == PageChange::Kind::GroupTransformed)
        announce(announced);
    if (changed)
        markDirty();
    return {};
}

QRectF BasePage::getGroupBounds(const QString &groupId) const
{
    QRectF bounds;
    for (const QString &id : m_groups.getGroupMembers(groupId)) {
        if (const GraphicPtr g = findGraphicById(id))
            bounds = bounds.isNull() ? g->getBounds() : bounds.united(g->getBounds());
    }
    return bounds;
}

void BasePage::moveGroup(const QString &groupId, double dx, double dy)
{
    const std::vector<GraphicPtr> members = resolve(m_groups.getGroupMembers(groupId));
    if (members.empty())
        return;
    applyBatchGraphicChange(
        members, QStringLiteral("history.transformGraphic"),
        [dx, dy](const std::vector<GraphicPtr> &list) {
            for (const GraphicPtr &g : list)
                g->setPosition(g->getPosition().x() + dx, g->getPosition().y() + dy);
            return Status();
        },
        groupTransform(groupId, {{QStringLiteral("dx"), dx}, {QStringLiteral("dy"), dy}}));
}

void BasePage::scaleGroup(const QString &groupId, double scaleX, double scaleY, std::optional<QPointF> center)
{
    const std::vector<GraphicPtr> members = resolve(m_groups.getGroupMembers(groupId));
    if (members.empty() || scaleX <= 0 || scaleY <= 0)
        return;
    const QPointF c = center.value_or(getGroupBounds(groupId).center());
    applyBatchGraphicChange(
        members, QStringLiteral("history.transformGraphic"),
        [=](const std::vector<GraphicPtr> &list) {
            for (const GraphicPtr &g : list) {
                const QPointF p = g->getPosition();
                const QSizeF s = g->getSize();
                g->setPosition(c.x() + (p.x() - c.x()) * scaleX, c.y() + (p.y() - c.y()) * scaleY);
                g->setSize(s.width() * scaleX, s.height() * scaleY);
            }
            return Status();
        },
        groupTransform(groupId, {{QStringLiteral("scaleX"), scaleX}, {QStringLiteral("scaleY"), scaleY}}));
}

void BasePage::rotateGroup(const QString &groupId, double angle, std::optional<QPointF> center)
{
    const std::vector<GraphicPtr> members = resolve(m_groups.getGroupMembers(groupId));
    if (members.empty())
        return;
    const QPointF c = center.value_or(getGroupBounds(groupId).center());
    applyBatchGraphicChange(
        members, QStringLiteral("history.transformGraphic"),
        [=](const std::vector<GraphicPtr> &list) {
            for (const GraphicPtr &g : list) {
                const TransformSnapshot turned = TransformSnapshot::of(*g).turnedAbout(c, angle);
                g->setPosition(turned.x, turned.y);
                g->setRotation(turned.rotation);
            }
            return Status();
        },
        groupTransform(groupId, {{QStringLiteral("angle"), angle}}));
}

} // namespace velmora
