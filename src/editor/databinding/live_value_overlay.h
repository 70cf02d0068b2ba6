#pragma once

#include "core/draw/value_badge.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace velmora {

class CanvasWidget;
class GraphicStore;
class PageStore;

namespace realtime {
class WsStore;
}
namespace data {
class BindingManager;
class PageDataSourceStore;
} // namespace data

// The editor's live-value overlay: a badge above every bound graphic with its
// tag's latest value from the real-time store. Showing it only reads; the page
// is never touched, so it never becomes dirty.
class LiveValueOverlay : public QObject
{
    Q_OBJECT
public:
    // The tag a graphic shows (its first tag binding), empty when it has none.
    using TagOf = std::function<QString(const QString &graphicId)>;

    LiveValueOverlay(CanvasWidget &canvas, PageStore &pages, GraphicStore &graphics, realtime::WsStore *store,
                     TagOf tagOf, QObject *parent = nullptr);

    // A graphic's first tag: its tag bindings, else the page's binding record
    // for it, else its own `tagId` property. Any source may be missing.
    static TagOf firstTagOf(const data::BindingManager *bindings, const data::PageDataSourceStore *pageSources,
                            const GraphicStore &graphics);

    // Follows the page store's switch.
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    std::vector<ValueBadge> badges() const;

private:
    CanvasWidget &m_canvas;
    PageStore &m_pages;
    GraphicStore &m_graphics;
    QPointer<realtime::WsStore> m_store;
    TagOf m_tagOf;
    bool m_visible = false;
    QMetaObject::Connection m_follow;
};

} // namespace velmora
