/*
 * Connects one page's edit state to the canvas and picks the cheapest repaint for each page
 * change. Page signals and bus events arrive here; small graphic changes become a dirty rectangle,
 * while others drop the renderer's sorted list and repaint the whole page, at once or after the
 * canvas's delay. The canvas pulls graphics through a callback that looks up the current page on
 * every call, so switching pages needs no new callback.
 */
#include "editor/canvas/canvas_page_binding.h"

#include "core/graphics/editor_events.h"
#include "core/page/base_page.h"
#include "stores/page_edit_state.h"
#include "editor/canvas/canvas_widget.h"

namespace velmora {

CanvasPageBinding::CanvasPageBinding(CanvasWidget &canvas, EventBus &bus, QObject *parent) :
    QObject(parent),
    m_canvas(canvas),
    m_bus(bus)
{
    // The callback captures `this`, so the binding has to exist for as long as the canvas asks for
    // graphics.
    canvas.setGraphicsSource([this] { return page() ? page()->graphics() : std::vector<GraphicPtr>{}; });
    // Scripts and plug-ins may announce these themselves.
    for (const QString &event : {Events::PAGE_SWITCHED, Events::LAYOUT_CHANGED})
        listen(event, [this](const QVariant &) { pageChanged(); });
}

void CanvasPageBinding::listen(const QString &event, EventCallback callback)
{
    m_subscriptions.emplace_back(m_bus, event, std::move(callback));
}

void CanvasPageBinding::setPage(PageEditState *edit)
{
    // The old page's connections go first, so its later changes no longer reach the canvas. m_edit
    // is then set before the refresh calls, because they and page() read it.
    m_pageConnections.clear();
    m_edit = edit;
    if (edit) {
        m_pageConnections = {
            connect(page(), &BasePage::changed, this, &CanvasPageBinding::follow),
            connect(edit, &PageEditState::selectionChanged, this, &CanvasPageBinding::refreshSelection),
        };
    }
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

void CanvasPageBinding::follow(const PageChange &change)
{
    using Kind = PageChange::Kind;
    // For graphic changes the order of the tests matters: an empty id list must not reach
    // redrawGraphics(), which would report success with an empty area and leave the page
    // unpainted.
    switch (change.kind) {
    case Kind::GraphicsChanged:
    case Kind::GraphicsTransformed:
    case Kind::GroupTransformed:
        // A new stacking order needs a new sort; anything else repaints where
        // the graphics were and where they are now.
        if (change.flags.testFlag(PageChange::ZOrder) || change.graphicIds.isEmpty() || !redrawGraphics(change))
            fullRedraw(change);
        break;
    case Kind::PageProperties:
    case Kind::Guides:
    case Kind::Loaded:
    case Kind::Imported:
        refreshPageProperties();
        pageChanged();
        break;
    default:
        pageChanged();
        break;
    }
}

bool CanvasPageBinding::redrawGraphics(const PageChange &change)
{
    // Starts null, which united() ignores, so the first graphic's area is taken as it is.
    QRectF area;
    for (const QString &id : change.graphicIds) {
        const std::optional<QRectF> graphicArea = m_canvas.renderer().graphicChanged(id);
        // Graphics earlier in the list may already be refreshed. That does no harm, since the
        // caller falls back to fullRedraw(), which invalidates the whole list.
        if (!graphicArea)
            return false;
        area = area.united(*graphicArea);
    }
    m_canvas.requestDraw(true, area);
    return true;
}

void CanvasPageBinding::fullRedraw(const PageChange &change)
{
    // A gesture step is drawn now; other changes wait for a quiet moment.
    if (change.isLiveOnly()) {
        // Going through pageChanged() would show nothing during a gesture: the canvas restarts its
        // timer at each change and skips the draw while manipulating.
        m_canvas.renderer().invalidateGraphics();
        m_canvas.requestDraw();
    } else {
        pageChanged();
    }
}

void CanvasPageBinding::refreshPageProperties()
{
    if (!page())
        return;
    m_canvas.setPageSize(QSizeF(page()->width(), page()->height()));
    m_canvas.setBackgroundColor(page()->backgroundColor());
    m_canvas.setBackgroundImagePath(page()->property(QStringLiteral("backgroundImage")).toString());
}

void CanvasPageBinding::refreshSelection()
{
    m_canvas.setSelection(m_edit ? m_edit->selectedGraphicIds() : QStringList{});
}

} // namespace velmora
