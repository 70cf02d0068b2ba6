#pragma once

#include "app/route_table.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace velmora {

class WindowContext;

struct ViewRequest
{
    WindowContext &context;
    const RouteMatch &route;
    QWidget *parent;
};

// A layout shared by a group of routes (the console frame): it stays while
// the user moves between its routes and shows each route's view inside.
class RouteLayout : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The layout takes ownership of `view`; the previous child view is deleted.
    virtual void setChildView(QWidget *view, const RouteMatch &route) = 0;
};

using ViewFactory = std::function<QWidget *(const ViewRequest &)>;
using LayoutFactory = std::function<RouteLayout *(const ViewRequest &)>;

// Process-wide: each area registers its views by route name (and layouts by
// layout id, "system" for the console) at start, before windows open. Routes
// without a view show a titled placeholder.
class ViewRegistry
{
public:
    static ViewRegistry &instance();

    void registerView(const QString &routeName, ViewFactory factory);
    void registerViews(const QStringList &routeNames, const ViewFactory &factory);
    void registerLayout(const QString &layoutId, LayoutFactory factory);

    ViewFactory view(const QString &routeName) const { return m_views.value(routeName); }
    LayoutFactory layout(const QString &layoutId) const { return m_layouts.value(layoutId); }
    void clear();

private:
    QHash<QString, ViewFactory> m_views;
    QHash<QString, LayoutFactory> m_layouts;
};

} // namespace velmora
