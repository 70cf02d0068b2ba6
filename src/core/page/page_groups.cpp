#include "core/page/page_groups.h"

#include "core/page/base_page.h"
#include "core/page/page_changes.h"

namespace velmora::page_groups {
namespace {

using Kind = PageChange::Kind;

void setGroupFlag(BasePage &page, const QString &groupId, const QString &flag, bool value)
{
    if (!page.groupManager().isGroup(groupId))
        return;
    // The group records and the members' own flags change together, so undo
    // never shows a locked group of unlocked graphics.
    const bool locking = flag == QLatin1String("locked");
    page.startBatch(locking ? QStringLiteral("history.lockGroup") : QStringLiteral("history.groupVisibility"));
    page.changeGroups(
        true,
        [&](GroupManager &groups) -> std::optional<PageChange> {
            if (!groups.setGroupField(groupId, flag, value, true))
                return std::nullopt;
            return PageChange(Kind::GroupsChanged, {}, PageChange::VisibilityLock).inGroup(groupId);
        },
        QStringLiteral("history.updateGroup"));
    for (const QString &id : page.groupManager().getGroupMembers(groupId)) {
        if (locking)
            page.setGraphicLocked(id, value);
        else
            page.setGraphicVisible(id, value);
    }
    page.endBatch();
}

// The group's values say which transform it was: {dx, dy}, {scaleX, scaleY} or {angle}.
void transformGroup(BasePage &page, const QString &groupId, const QJsonObject &values, const BasePage::Mutator &mutator)
{
    const QStringList members = page.groupManager().getGroupMembers(groupId);
    if (members.isEmpty())
        return;
    page.mutate(members, mutator, QStringLiteral("history.transformGraphic"),
                PageChange(Kind::GroupTransformed, {}, PageChange::Group).withValues(values).inGroup(groupId));
}

} // namespace

std::optional<QJsonObject> groupGraphics(BasePage &page, const QStringList &ids, const QString &name)
{
    std::optional<QJsonObject> group;
    page.changeGroups(true, [&](GroupManager &groups) -> std::optional<PageChange> {
        group = groups.createGroup(ids, name);
        if (!group)
            return std::nullopt;
        const QString groupId = group->value(QStringLiteral("id")).toString();
        return PageChange(Kind::GroupCreated, groups.getGroupMembers(groupId)).withValues(*group).inGroup(groupId);
    });
    return group;
}

void ungroupGraphic(BasePage &page, const QString &groupId)
{
    page.changeGroups(false, [&](GroupManager &groups) -> std::optional<PageChange> {
        if (!groups.isGroup(groupId))
            return std::nullopt;
        return PageChange(Kind::GroupDeleted, groups.ungroup(groupId)).inGroup(groupId);
    });
}

bool addToGroup(BasePage &page, const QString &graphicId, const QString &groupId)
{
    return page.changeGroups(true, [&](GroupManager &groups) -> std::optional<PageChange> {
        if (!groups.addToGroup(graphicId, groupId))
            return std::nullopt;
        return PageChange(Kind::GroupsChanged, {graphicId}).inGroup(groupId);
    });
}

bool removeFromGroup(BasePage &page, const QString &graphicId)
{
    return page.changeGroups(false, [&](GroupManager &groups) -> std::optional<PageChange> {
        const QString groupId = groups.getGroupForGraphic(graphicId);
        if (!groups.removeFromGroup(graphicId))
            return std::nullopt;
        return PageChange(Kind::GroupsChanged, {graphicId}).inGroup(groupId);
    });
}

bool renameGroup(BasePage &page, const QString &groupId, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    return page.changeGroups(
        true,
        [&](GroupManager &groups) -> std::optional<PageChange> {
            if (!groups.setGroupField(groupId, QStringLiteral("name"), trimmed))
                return std::nullopt;
            return PageChange(Kind::GroupsChanged).inGroup(groupId);
        },
        QStringLiteral("history.renameGroup"));
}

void setGroupLocked(BasePage &page, const QString &groupId, bool locked)
{
    setGroupFlag(page, groupId, QStringLiteral("locked"), locked);
}

void setGroupVisible(BasePage &page, const QString &groupId, bool visible)
{
    setGroupFlag(page, groupId, QStringLiteral("visible"), visible);
}

QRectF getGroupBounds(const BasePage &page, const QString &groupId)
{
    QRectF bounds;
    for (const QString &id : page.groupManager().getGroupMembers(groupId)) {
        if (const GraphicPtr g = page.findGraphicById(id))
            bounds = bounds.isNull() ? g->getBounds() : bounds.united(g->getBounds());
    }
    return bounds;
}

void moveGroup(BasePage &page, const QString &groupId, double dx, double dy)
{
    transformGroup(page, groupId, {{QStringLiteral("dx"), dx}, {QStringLiteral("dy"), dy}},
                   [dx, dy](const std::vector<GraphicPtr> &list) {
                       for (const GraphicPtr &g : list)
                           g->setPosition(g->getPosition().x() + dx, g->getPosition().y() + dy);
                       return Status();
                   });
}

void scaleGroup(BasePage &page, const QString &groupId, double scaleX, double scaleY, std::optional<QPointF> center)
{
    if (scaleX <= 0 || scaleY <= 0)
        return;
    const QPointF c = center.value_or(getGroupBounds(page, groupId).center());
    transformGroup(page, groupId, {{QStringLiteral("scaleX"), scaleX}, {QStringLiteral("scaleY"), scaleY}},
                   [=](const std::vector<GraphicPtr> &list) {
                       for (const GraphicPtr &g : list) {
                           const QPointF p = g->getPosition();
                           const QSizeF s = g->getSize();
                           g->setPosition(c.x() + (p.x() - c.x()) * scaleX, c.y() + (p.y() - c.y()) * scaleY);
                           g->setSize(s.width() * scaleX, s.height() * scaleY);
                       }
                       return Status();
                   });
}

void rotateGroup(BasePage &page, const QString &groupId, double angle, std::optional<QPointF> center)
{
    const QPointF c = center.value_or(getGroupBounds(page, groupId).center());
    transformGroup(page, groupId, {{QStringLiteral("angle"), angle}}, [=](const std::vector<GraphicPtr> &list) {
        for (const GraphicPtr &g : list) {
            const TransformSnapshot turned = TransformSnapshot::of(*g).turnedAbout(c, angle);
            g->setPosition(turned.x, turned.y);
            g->setRotation(turned.rotation);
        }
        return Status();
    });
}

} // namespace velmora::page_groups
