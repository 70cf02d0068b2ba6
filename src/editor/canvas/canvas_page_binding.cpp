#include "editor/canvas/canvas_page_binding.h"

#include "core/graphics/editor_events.h"
#include "core/page/base_page.h"
#include "editor/canvas/canvas_widget.h"

namespace velmora {

CanvasPageBinding::CanvasPageBinding(CanvasWidget &canvas, EventBus &bus, QObject *parent) :
    QObject(parent),
    m_canvas(canvas),
    m_bus(bus)
{
    canvas.setGraphicsSource([this] { return m_page ? m_page->graphics() : std::vector<GraphicPtr>{}; });
    for (const QString &event : {Events::GRAPHIC_ADDED, Events::GRAPHIC_REMOVED, Events::PAGE_SWITCHED,
                                 Events::GROUP_CREATED, Events::GROUP_DELETED, Events::LAYOUT_CHANGED})
        listen(event, [this](const QVariant &) { pageChanged(); });
    for (const QString &event : {Events::GRAPHIC_UPDATED, Events::GRAPHIC_MOVED, Events::GRAPHIC_RESIZED})
        listen(event, [this](const QVariant &payload) { graphicUpdated(payload); });
    listen(Events::PAGE_UPDATED, [this](const QVariant &) {
        refreshPageProperties();
        pageChanged();
    });
    for (const QString &event : {Events::SELECTION_CHANGED, Events::SELECTION_CLEARED, Events::GRAPHIC_SELECTED})
        listen(event, [this](const QVariant &) { refreshSelection(); });
}

void CanvasPageBinding::listen(const QString &event, EventCallback callback)
{
    m_subscriptions.emplace_back(m_bus, event, std::move(callback));
}

void CanvasPageBinding::setPage(BasePage *page)
{
    m_page = page;
    refreshPageProperties();
    refreshSelection();
    m_canvas.renderer().invalidateGraphics();
    m_canvas.requestDraw();
}

void CanvasPageBinding::pageChanged()
{
    m_canvas.renderer().invalidateGraphics();
    m_canvas.pageChanged();
}

void CanvasPageBinding::graphicUpdated(const QVariant &payload)
{
    const QVariantMap map = payload.toMap();
    const QString id = map.value(QStringLiteral("graphicId")).toString();
    const QVariantMap changes = map.value(QStringLiteral("properties")).toMap();
    // A new stacking order needs a new sort; anything else refreshes one entry.
    if (id.isEmpty() || changes.contains(QStringLiteral("zIndex")))
        m_canvas.renderer().invalidateGraphics();
    else
        m_canvas.renderer().graphicChanged(id);
    m_canvas.pageChanged();
}

void CanvasPageBinding::refreshPageProperties()
{
    if (!m_page)
        return;
    m_canvas.setPageSize(QSizeF(m_page->width(), m_page->height()));
    m_canvas.setBackgroundColor(m_page->backgroundColor());
    m_canvas.setBackgroundImagePath(m_page->property(QStringLiteral("backgroundImage")).toString());
}

void CanvasPageBinding::refreshSelection()
{
    m_canvas.setSelection(m_page ? m_page->selectedGraphicIds() : QStringList{});
}

} // namespace velmora
