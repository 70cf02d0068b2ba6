/*
 * Keeps view factories by route name and layout factories by layout id in one process-wide object.
 * Registering a key again replaces its factory, and looking up an unknown key gives an empty
 * function, which callers must test before calling.
 */
#include "app/view_registry.h"

namespace velmora {

ViewRegistry &ViewRegistry::instance()
{
    static ViewRegistry registry;
    return registry;
}

void ViewRegistry::registerView(const QString &routeName, ViewFactory factory)
{
    m_views.insert(routeName, std::move(factory));
}

void ViewRegistry::registerViews(const QStringList &routeNames, const ViewFactory &factory)
{
    for (const QString &name : routeNames)
        registerView(name, factory);
}

void ViewRegistry::registerLayout(const QString &layoutId, LayoutFactory factory)
{
    m_layouts.insert(layoutId, std::move(factory));
}

void ViewRegistry::clear()
{
    m_views.clear();
    m_layouts.clear();
}

} // namespace velmora
