/*
 * Answers lookups from graphics and scripts by asking the page, its group manager and its event
 * bus at each call, with nothing cached. Animation calls go to the installed hooks instead.
 */
#include "core/page/page_context.h"

#include "core/page/base_page.h"

namespace velmora {

GraphicPtr PageContext::getGraphicById(const QString &id) const
{
    return m_page.findGraphicById(id);
}

std::vector<GraphicPtr> PageContext::getGraphicsByType(const QString &type) const
{
    std::vector<GraphicPtr> result;
    for (const GraphicPtr &g : m_page.graphics()) {
        if (g->type() == type)
            result.push_back(g);
    }
    return result;
}

std::vector<GraphicPtr> PageContext::getGroupMembers(const QString &groupId) const
{
    std::vector<GraphicPtr> result;
    for (const QString &id : m_page.groupManager().getGroupMembers(groupId)) {
        // Member ids without a graphic on the page are skipped, so the result can be shorter than
        // the group's list.
        if (GraphicPtr g = m_page.findGraphicById(id))
            result.push_back(g);
    }
    return result;
}

void PageContext::emitEvent(const QString &event, const QVariant &payload) const
{
    // On a page without a bus the event is dropped silently.
    if (EventBus *bus = m_page.eventBus())
        bus->emitEvent(event, payload);
}

EventHandle PageContext::on(const QString &event, EventCallback callback) const
{
    EventBus *bus = m_page.eventBus();
    return bus ? bus->on(event, std::move(callback)) : EventHandle();
}

void PageContext::playEnterAnimation(BaseGraphic &graphic)
{
    // Hooks may be unset, and calling an empty std::function would throw.
    if (m_hooks.play)
        m_hooks.play(graphic);
}

void PageContext::stopEnterAnimation(const QString &graphicId)
{
    if (m_hooks.stop)
        m_hooks.stop(graphicId);
}

} // namespace velmora
