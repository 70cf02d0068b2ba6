#pragma once

#include "core/graphics/base_graphic.h"
#include "core/graphics/event_bus.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace velmora {

class BasePage;

// What graphics and their scripts see of their page: lookups, the editor bus,
// and the enter-animation engine (installed by the runtime; none in the editor).
class PageContext : public GraphicPageContext
{
public:
    struct AnimationHooks
    {
        std::function<void(BaseGraphic &)> play;
        std::function<void(const QString &graphicId)> stop;
    };

    explicit PageContext(BasePage &page) : m_page(page) {}

    BasePage &getPage() const { return m_page; }
    GraphicPtr getGraphicById(const QString &id) const;
    std::vector<GraphicPtr> getGraphicsByType(const QString &type) const;
    std::vector<GraphicPtr> getGroupMembers(const QString &groupId) const;
    void emitEvent(const QString &event, const QVariant &payload = {}) const;
    // Empty handle when the page has no bus.
    EventHandle on(const QString &event, EventCallback callback) const;

    void setAnimationHooks(AnimationHooks hooks) { m_hooks = std::move(hooks); }
    void playEnterAnimation(BaseGraphic &graphic) override;
    void stopEnterAnimation(const QString &graphicId) override;

private:
    BasePage &m_page;
    AnimationHooks m_hooks;
};

} // namespace velmora
