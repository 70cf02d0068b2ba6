/*
 * Keeps the canvas's value badges in step with the page store's overlay switch and the real-time
 * store. A settings change leads to setVisible(), which starts or stops following tag updates and
 * hands the canvas badges() as its source. badges() asks the TagOf function for each graphic's
 * tag, skips graphics without one and looks up the latest value.
 */
#include "editor/databinding/live_value_overlay.h"

#include "core/graphics/base_graphic.h"
#include "data/binding/binding_manager.h"
#include "data/manager/page_data_source_store.h"
#include "data/realtime/ws_store.h"
#include "editor/canvas/canvas_widget.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"

namespace velmora {

LiveValueOverlay::LiveValueOverlay(CanvasWidget &canvas, PageStore &pages, GraphicStore &graphics,
                                   realtime::WsStore *store, TagOf tagOf, QObject *parent) :
    QObject(parent),
    m_canvas(canvas),
    m_pages(pages),
    m_graphics(graphics),
    m_store(store),
    m_tagOf(std::move(tagOf))
{
    connect(&m_pages, &PageStore::settingsChanged, this, [this] { setVisible(m_pages.showValueOverlay()); });
    setVisible(m_pages.showValueOverlay());
}

// The returned function keeps a reference to graphics, which must outlive it. The other two
// sources are held as QPointers, so a destroyed one is skipped and the lookup moves on to the
// next.
LiveValueOverlay::TagOf LiveValueOverlay::firstTagOf(const data::BindingManager *bindings,
                                                     const data::PageDataSourceStore *pageSources,
                                                     const GraphicStore &graphics)
{
    return [bindings = QPointer<const data::BindingManager>(bindings),
            pageSources = QPointer<const data::PageDataSourceStore>(pageSources), &graphics](const QString &id) {
        if (bindings) {
            const std::vector<data::TagBinding> own = bindings->getGraphicBindings(id);
            if (!own.empty())
                return own.front().tagId;
        }
        if (pageSources) {
            if (const auto record = pageSources->getBindingByGraphicId(id); record && !record->tagId.isEmpty())
                return record->tagId;
        }
        const GraphicPtr graphic = graphics.getGraphicById(id);
        return graphic ? graphic->config()
                             .value(QLatin1String("customProps"))
                             .toObject()
                             .value(QLatin1String("tagId"))
                             .toString()
                       : QString();
    };
}

void LiveValueOverlay::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // Set before the page store is updated: if that update signals settingsChanged, the nested
    // call finds the state already equal and returns.
    m_visible = visible;
    if (m_pages.showValueOverlay() != visible)
        m_pages.setShowValueOverlay(visible);
    // Dropping the old connection first means that hiding ends the repaints and showing again
    // cannot leave two connections.
    disconnect(m_follow);
    // Badges follow every flush of the store, but only while they are shown.
    if (visible && m_store)
        m_follow = connect(m_store, &realtime::WsStore::tagValuesChanged, &m_canvas, [this] { m_canvas.update(); });
    m_canvas.setValueOverlay(visible, [this] { return badges(); });
}

std::vector<ValueBadge> LiveValueOverlay::badges() const
{
    std::vector<ValueBadge> out;
    for (const GraphicPtr &g : m_graphics.sortedGraphics()) {
        const QString tagId = m_tagOf ? m_tagOf(g->id()) : QString();
        if (tagId.isEmpty())
            continue;
        const QRectF box = g->getBounds();
        QString tagName = tagId;
        // A tag the store has no entry for still gets a badge, with its id as the name, an
        // undefined value and an empty quality.
        QJsonValue value{QJsonValue::Undefined};
        QString quality;
        if (m_store) {
            const auto it = m_store->tagValues().constFind(tagId);
            if (it != m_store->tagValues().constEnd()) {
                value = it->value;
                quality = it->quality;
                // The id stays as the label when the store's entry carries no name.
                if (!it->tagName.isEmpty())
                    tagName = it->tagName;
            }
        }
        out.push_back(ValueBadge::make(g->id(), box.x(), box.y(), box.width(), tagName, value, quality));
    }
    return out;
}

} // namespace velmora
