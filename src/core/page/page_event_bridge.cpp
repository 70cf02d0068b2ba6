/*
 * Turns page changes into named events on the bus, where scripts hear them. attach() subscribes to
 * a page's changed signal, and announceChange() then picks the events by the kind of change, with
 * helpers for updates and transforms. Selection and group edit mode do not arrive through that
 * signal, so their methods must be called directly. Every event goes out through post(), which
 * adds the page id.
 */
#include "core/page/page_event_bridge.h"

#include "core/graphics/editor_events.h"
#include "core/graphics/event_bus.h"
#include "core/page/base_page.h"

namespace velmora {
namespace {

// A missing key becomes 0, which looks like a real coordinate, so announceTransform() checks that
// old values exist before it asks for them.
QVariantMap pair(const QJsonObject &values, const QString &first, const QString &second)
{
    return {{first, values.value(first).toDouble()}, {second, values.value(second).toDouble()}};
}

// For an id the page does not hold, the variant wraps a null pointer, so a receiver has to test
// the pointer and not just the key.
QVariant graphicOf(const BasePage &page, const QString &id)
{
    return QVariant::fromValue(page.findGraphicById(id));
}

} // namespace

// The bus is held by reference and has to outlive the bridge.
PageEventBridge::PageEventBridge(EventBus &bus, QObject *parent) : QObject(parent), m_bus(bus) {}

void PageEventBridge::attach(BasePage &page)
{
    // With the page as sender and the bridge as context, Qt drops the connection when either is
    // destroyed, so the captured references do not outlast their objects. Attaching the same page
    // twice would send each event twice.
    connect(&page, &BasePage::changed, this, [this, &page](const PageChange &c) { announceChange(page, c); });
}

void PageEventBridge::post(const BasePage &page, const QString &event, QVariantMap payload) const
{
    // The payload is a copy, so the caller's map stays as it was; a "pageId" already in it is
    // overwritten.
    payload.insert(QStringLiteral("pageId"), page.id());
    m_bus.emitEvent(event, payload);
}

void PageEventBridge::announceChange(const BasePage &page, const PageChange &change) const
{
    // Gesture steps were never script events: scripts hear the release.
    if (change.isLiveOnly())
        return;
    using Kind = PageChange::Kind;
    // There is no default case, so a compiler with enum warnings on can point out a kind that is
    // not handled.
    switch (change.kind) {
    case Kind::GraphicsAdded:
        for (const QString &id : change.graphicIds)
            post(page, Events::GRAPHIC_ADDED, {{QStringLiteral("graphic"), graphicOf(page, id)}});
        break;
    case Kind::GraphicsRemoved:
        for (size_t i = 0; i < size_t(change.graphicIds.size()); ++i) {
            // The page can no longer look up a removed graphic, so the object comes from the
            // change. If there are fewer objects than ids, say 1 for 3, the last two events carry
            // a null graphic.
            const GraphicPtr graphic = i < change.removed.size() ? change.removed[i] : nullptr;
            post(page, Events::GRAPHIC_REMOVED,
                 {{QStringLiteral("graphicId"), change.graphicIds[qsizetype(i)]},
                  {QStringLiteral("graphic"), QVariant::fromValue(graphic)}});
        }
        break;
    // The test is for exactly this flag: VisibilityLock together with Style is still announced.
    case Kind::GraphicsChanged:
        // Lock and visibility flips were never announced to scripts.
        if (change.flags != PageChange::VisibilityLock)
            announceUpdates(page, change);
        break;
    case Kind::GraphicsTransformed:
        announceTransform(page, change);
        break;
    case Kind::GroupTransformed: {
        // Members are reported one by one before the group, so three members found on the page
        // give three updates and then one group event.
        announceUpdates(page, change);
        const QJsonObject &v = change.values;
        QVariantMap payload = v.toVariantMap();
        payload.insert(QStringLiteral("groupId"), change.groupId);
        // The keys tell the operations apart: "dx" means a move, else "scaleX" a scaling, and
        // anything else counts as a rotation. A new kind of group transform needs its own test
        // here.
        const QString event = v.contains(QLatin1String("dx"))       ? EditorCommands::GROUP_MOVED
                              : v.contains(QLatin1String("scaleX")) ? EditorCommands::GROUP_SCALED
                                                                    : EditorCommands::GROUP_ROTATED;
        post(page, event, payload);
        break;
    }
    case Kind::GroupCreated:
        post(page, Events::GROUP_CREATED, {{QStringLiteral("group"), change.values.toVariantMap()}});
        break;
    case Kind::GroupDuplicated:
        // The same event as for a new group but in another shape: an id and a duplicate flag in
        // place of the "group" map, so listeners must cope with both.
        post(page, Events::GROUP_CREATED,
             {{QStringLiteral("groupId"), change.groupId}, {QStringLiteral("isDuplicate"), true}});
        post(page, Events::PAGE_UPDATED, {{QStringLiteral("change"), QStringLiteral("group_duplicate")}});
        break;
    case Kind::GroupDeleted:
        post(page, Events::GROUP_DELETED,
             {{QStringLiteral("groupId"), change.groupId}, {QStringLiteral("keepGraphics"), true}});
        break;
    case Kind::GroupsChanged:
        // Only the page id is sent, so a listener has to read the groups again.
        post(page, Events::GROUP_UPDATED, {});
        break;
    case Kind::PageProperties:
        post(page, Events::PAGE_UPDATED,
             {{QStringLiteral("properties"), change.values.toVariantMap()},
              {QStringLiteral("oldProperties"), change.oldValues.toVariantMap()}});
        break;
    case Kind::Guides:
        // The guides are read from the page itself, so the event shows them as they are when it is
        // posted.
        post(page, Events::PAGE_UPDATED,
             {{QStringLiteral("properties"),
               QVariantMap{{QStringLiteral("guideLines"), page.guideLines().toJSON().toVariantList()}}}});
        break;
    case Kind::Imported:
        post(page, Events::PAGE_UPDATED, {{QStringLiteral("change"), QStringLiteral("import")}});
        break;
    case Kind::Loaded:
        break;
    }
}

void PageEventBridge::announceUpdates(const BasePage &page, const PageChange &change) const
{
    for (const QString &id : change.graphicIds) {
        // Unlike a removal, an update of a graphic that cannot be found is skipped, as its config
        // is needed below.
        const GraphicPtr graphic = page.findGraphicById(id);
        if (!graphic)
            continue;
        // A named edit echoes what it set; a stacking change its new depth; any other the whole config.
        QVariantMap properties;
        // The kind is tested because a group transform also fills the values, but with the group's
        // own, such as "dx", which are not properties of a member.
        if (change.kind == PageChange::Kind::GraphicsChanged && !change.values.isEmpty())
            properties = change.values.toVariantMap();
        else if (change.flags == PageChange::ZOrder)
            properties = {{QStringLiteral("zIndex"), graphic->getZIndex()}};
        else
            properties = graphic->config().toVariantMap();
        post(page, Events::GRAPHIC_UPDATED,
             {{QStringLiteral("graphicId"), id},
              {QStringLiteral("properties"), properties},
              {QStringLiteral("graphic"), QVariant::fromValue(graphic)}});
    }
}

// Each flag has its own event, so a resize that also shifts the corner sends a move and then a
// resize for that graphic. A change of rotation alone sends nothing from here.
void PageEventBridge::announceTransform(const BasePage &page, const PageChange &change) const
{
    const QString x = QStringLiteral("x"), y = QStringLiteral("y");
    const QString width = QStringLiteral("width"), height = QStringLiteral("height");
    for (const QString &id : change.graphicIds) {
        if (change.flags.testFlag(PageChange::Position)) {
            QVariantMap payload{{QStringLiteral("graphicId"), id},
                                {QStringLiteral("newPosition"), pair(change.values, x, y)},
                                {QStringLiteral("graphic"), graphicOf(page, id)}};
            // Old values are optional; leaving the key out keeps unknown ones from being reported
            // as 0, 0. The one key stands for the pair, so whoever fills in x must fill in y.
            if (change.oldValues.contains(x))
                payload.insert(QStringLiteral("oldPosition"), pair(change.oldValues, x, y));
            post(page, Events::GRAPHIC_MOVED, payload);
        }
        if (change.flags.testFlag(PageChange::Size)) {
            QVariantMap payload{{QStringLiteral("graphicId"), id},
                                {QStringLiteral("newSize"), pair(change.values, width, height)},
                                {QStringLiteral("graphic"), graphicOf(page, id)}};
            if (change.oldValues.contains(width))
                payload.insert(QStringLiteral("oldSize"), pair(change.oldValues, width, height));
            post(page, Events::GRAPHIC_RESIZED, payload);
        }
    }
}

// Sends up to three events in a fixed order: the picked graphic if there is one, the clearing if
// there was one, and in every case the general change last. A listener that needs just the final
// selection can rely on that one.
void PageEventBridge::announceSelection(const BasePage &page, const SelectionChange &change) const
{
    if (change.picked)
        post(page, Events::GRAPHIC_SELECTED,
             {{QStringLiteral("graphicId"), *change.picked}, {QStringLiteral("oldGraphicId"), change.oldPrimary}});
    if (change.cleared)
        post(page, Events::SELECTION_CLEARED, {{QStringLiteral("oldSelectedGraphicIds"), change.oldIds}});
    post(page, Events::SELECTION_CHANGED,
         {{QStringLiteral("selectedGraphicIds"), change.ids},
          {QStringLiteral("oldSelectedGraphicIds"), change.oldIds}});
}

void PageEventBridge::announceGroupEditMode(const BasePage &page, const QString &groupId, bool active) const
{
    QVariantMap payload{{QStringLiteral("active"), active}};
    // On leaving, the key is absent rather than empty, so listeners should read "active" first.
    if (active)
        payload.insert(QStringLiteral("groupId"), groupId);
    post(page, Events::GROUP_EDIT_MODE_CHANGED, payload);
}

} // namespace velmora
