// Duplicating graphics and groups.
#include "core/page/base_page.h"

#include "core/graphics/editor_events.h"
#include "core/graphics/graphic_clock.h"
#include "core/page/page_changes.h"

#include <QRegularExpression>

namespace velmora {
namespace {

// Graphics without a name are left out, so the list can be shorter than the input and its
// positions do not match.
QStringList graphicNames(const std::vector<GraphicPtr> &graphics)
{
    QStringList names;
    for (const GraphicPtr &g : graphics) {
        const QString name = g->config().value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// The first copy of "Box" is "Box Copy". A name that already contains "Copy" gets a number from 0
// to 999 taken from the clock instead: "Box Copy" becomes, say, "Box Copy (Copy 417)", and copying
// that replaces the suffix rather than adding a second one.
QString duplicateGroupName(const QString &name)
{
    if (!name.contains(QStringLiteral("Copy")))
        return name + QStringLiteral(" Copy");
    static const QRegularExpression suffix(QStringLiteral(" \\(Copy \\d+\\)$"));
    QString base = name;
    base.remove(suffix);
    return QStringLiteral("%1 (Copy %2)").arg(base).arg(graphic_clock::nowMs() % 1000);
}

} // namespace

// Rebuilds the graphic from its own record and places the copy directly above the source. An
// unknown id or a record that cannot be rebuilt returns null before the page or its history is
// touched.
GraphicPtr BasePage::duplicateGraphic(const QString &id)
{
    const GraphicPtr source = findGraphicById(id);
    if (!source)
        return nullptr;
    Result<GraphicPtr> created = copyGraphicFromRecord(source->toJSON());
    if (!created)
        return nullptr;
    const GraphicPtr copy = created.takeValue();
    const QPointF position = source->getPosition();
    copy->setPosition(position.x() + DUPLICATE_OFFSET, position.y() + DUPLICATE_OFFSET);
    copy->setProperty(QStringLiteral("config.name"), getNextGraphicName(copy->type(), graphicNames(m_graphics)));

    m_history.withBatch(QStringLiteral("history.duplicateGraphic"), [&] {
        // Created before any depth changes because the constructor captures the old order.
        auto zChange = std::make_unique<ZIndexChange>(*this, QStringLiteral("history.duplicateGraphic"));
        const double sourceZ = source->getZIndex();
        // Opens a gap above the source. With a 0, b 1, c 2 and a duplicated, b and c move to 2 and
        // 3 and the copy takes 1.
        for (const GraphicPtr &g : m_graphics) {
            if (g->getZIndex() > sourceZ)
                g->setZIndex(g->getZIndex() + 1);
        }
        copy->setZIndex(sourceZ + 1);
        addGraphic(copy, false, false);
        // The index is read after the copy has joined the list, so it names the last place: 3 in a
        // list of 4.
        m_history.saveChange(std::make_unique<AddGraphicChange>(*this, copy, int(m_graphics.size()) - 1,
                                                                QStringLiteral("history.duplicateGraphic")));
        // Renumbering from 0 turns the depths into whole numbers without gaps or ties.
        const std::vector<GraphicPtr> sorted = getSortedGraphics();
        for (size_t i = 0; i < sorted.size(); ++i)
            sorted[i]->setZIndex(double(i));
        zChange->captureAfter();
        if (!zChange->isEmpty())
            m_history.saveChange(std::move(zChange));
    });
    return copy;
}

// The copies are built before the batch opens, so a group without members, or one where no copy
// succeeds, returns nothing and records no history. A single member that fails is left out and the
// rest go on.
std::optional<DuplicateGroupResult> BasePage::duplicateGroup(const QString &groupId)
{
    const QStringList memberIds = m_groups.getGroupMembers(groupId);
    if (memberIds.isEmpty())
        return std::nullopt;

    std::vector<GraphicPtr> copies;
    QHash<QString, QString> idMap;
    // The list grows with each copy, since the copies are not on the page yet and their new names
    // would otherwise be missed.
    QStringList names = graphicNames(m_graphics);
    for (const QString &memberId : memberIds) {
        const GraphicPtr member = findGraphicById(memberId);
        Result<GraphicPtr> created = copyGraphicFromRecord(member->toJSON());
        if (!created)
            continue;
        GraphicPtr copy = created.takeValue();
        // Two copies made in one millisecond must not share an id either.
        const QList<QString> used = idMap.values();
        // The page lookup covers graphics already placed, and the map covers copies still waiting
        // to be added.
        copy->setId(withCounterIfTaken(copy->id(),
                                       [&](const QString &id) { return used.contains(id) || findGraphicById(id); }));
        const QPointF p = member->getPosition();
        copy->setPosition(p.x() + DUPLICATE_OFFSET, p.y() + DUPLICATE_OFFSET);
        const QString name = getNextGraphicName(copy->type(), names);
        names << name;
        copy->setProperty(QStringLiteral("config.name"), name);
        // The copy shares its original's depth until the renumbering at the end separates them.
        copy->setZIndex(member->getZIndex());
        idMap.insert(memberId, copy->id());
        copies.push_back(copy);
    }
    if (copies.empty())
        return std::nullopt;

    DuplicateGroupResult result;
    m_history.withBatch(QStringLiteral("history.duplicateGroup"), [&] {
        auto zChange = std::make_unique<ZIndexChange>(*this, QStringLiteral("history.duplicateGroup"));
        // Must be read before duplicateTree adds the new groups, or undo would leave them in
        // place.
        const QJsonArray groupsBefore = m_groups.toJSON();
        const QString oldName = m_groups.getGroup(groupId)->value(QStringLiteral("name")).toString();
        result.groupId = m_groups.duplicateTree(groupId, idMap, duplicateGroupName(oldName));
        for (const GraphicPtr &copy : copies) {
            // Asks the manager for each copy's own group, which exists only once duplicateTree has
            // run.
            copy->setProperty(QStringLiteral("config.groupId"), m_groups.getGroupForGraphic(copy->id()));
            // The record came from the original, so group fields it may carry are reset; otherwise
            // the copy could still list the original's members.
            copy->setProperty(QStringLiteral("config.isGroup"), false);
            copy->setProperty(QStringLiteral("config.groupMembers"), QJsonArray());
            addGraphic(copy, false, true);
            result.memberIds << copy->id();
        }
        m_history.saveChange(std::make_unique<GroupGraphicChange>(*this, groupsBefore, m_groups.toJSON(), true));
        // Each copy lands directly above its original.
        const std::vector<GraphicPtr> sorted = getSortedGraphics();
        // Members a 0 and b 1 below a graphic c 2 end as a 0, copy of a 1, b 2, copy of b 3, c 4.
        for (size_t i = 0; i < sorted.size(); ++i)
            sorted[i]->setZIndex(double(i));
        zChange->captureAfter();
        if (!zChange->isEmpty())
            m_history.saveChange(std::move(zChange));
    });
    // Sent after the batch, so listeners find the copies, their groups and the final depths in
    // place.
    announce(
        PageChange(PageChange::Kind::GroupDuplicated, result.memberIds, PageChange::Group).inGroup(result.groupId));
    markDirty();
    return result;
}

} // namespace velmora
