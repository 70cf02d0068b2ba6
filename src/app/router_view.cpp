/*
 * Swaps the displayed widget whenever the router commits a route. If the route's layout is already
 * up, only the child view inside it is replaced; otherwise the old view and layout are deleted and
 * rebuilt. Missing factories, or ones that return null, lead to a placeholder or to a view without
 * a layout, so each route shows something.
 */
#include "app/router_view.h"

#include "app/placeholder_view.h"
#include "app/router.h"
#include "app/view_registry.h"
#include "app/window_context.h"

#include <QVBoxLayout>

namespace velmora {

RouterView::RouterView(WindowContext &context, QWidget *parent) :
    QWidget(parent),
    m_context(context),
    m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(context.router(), &Router::navigated, this, &RouterView::show);
    // Catches up with a navigation committed before this widget was connected, as its signal won't
    // be sent again.
    if (context.router()->hasRoute())
        show(context.router()->currentRoute());
}

QWidget *RouterView::createView(const RouteMatch &route, QWidget *parent)
{
    if (const ViewFactory factory = ViewRegistry::instance().view(route.name())) {
        if (QWidget *view = factory({m_context, route, parent}))
            return view;
        qWarning().noquote() << "[Router] the view of" << route.name() << "could not be created";
    }
    return new PlaceholderView(route, parent);
}

void RouterView::show(const RouteMatch &route)
{
    const QString layoutId = route.record ? route.record->layout : QString();
    const LayoutFactory layoutFactory = layoutId.isEmpty() ? LayoutFactory()
                                                           : ViewRegistry::instance().layout(layoutId);

    // Keeps the frame while moving between its routes. The old child is left for the layout to
    // delete, so it must not be deleted here.
    if (m_routeLayout && m_routeLayoutId == layoutId && layoutFactory) {
        QWidget *view = createView(route, m_routeLayout);
        m_routeLayout->setChildView(view, route);
        m_view = view;
        emit viewShown(view);
        return;
    }

    // The view goes before the layout that may contain it. Both pointers are guarded and become
    // null on deletion, so neither dangles if a factory below returns nothing.
    delete m_view;
    delete m_routeLayout;
    m_routeLayoutId.clear();

    if (layoutFactory) {
        m_routeLayout = layoutFactory({m_context, route, this});
        if (m_routeLayout) {
            m_routeLayoutId = layoutId;
            m_layout->addWidget(m_routeLayout);
            QWidget *view = createView(route, m_routeLayout);
            m_routeLayout->setChildView(view, route);
            m_view = view;
            emit viewShown(view);
            return;
        }
    }
    // Reached for routes without a layout, for an unregistered layout id and for a layout factory
    // that returned null.
    QWidget *view = createView(route, this);
    m_layout->addWidget(view);
    m_view = view;
    emit viewShown(view);
}

} // namespace velmora
