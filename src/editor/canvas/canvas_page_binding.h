#pragma once

#include "core/base/connection_group.h"
#include "core/graphics/event_bus.h"
#include "core/page/base_page.h"
#include "stores/page_edit_state.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace velmora {

class CanvasWidget;
class PageEditState;

// Keeps a CanvasWidget showing the current page: its size, background and
// graphics, redrawn when the page announces a change, with the page's
// selection marked. Gesture steps are drawn by the canvas interaction.
class CanvasPageBinding : public QObject
{
    Q_OBJECT
public:
    CanvasPageBinding(CanvasWidget &canvas, EventBus &bus, QObject *parent = nullptr);

    // The page to show with its selection; null shows an empty page.
    void setPage(PageEditState *edit);
    BasePage *page() const { return m_edit ? &m_edit->page() : nullptr; }

private:
    void listen(const QString &event, EventCallback callback);
    void pageChanged();
    void follow(const PageChange &change);
    // False when the renderer needs the whole page again.
    bool redrawGraphics(const PageChange &change);
    void fullRedraw(const PageChange &change);
    void refreshPageProperties();
    void refreshSelection();

    CanvasWidget &m_canvas;
    EventBus &m_bus;
    QPointer<PageEditState> m_edit;
    std::vector<EventSubscription> m_subscriptions;
    ConnectionGroup m_pageConnections;
};

} // namespace velmora
